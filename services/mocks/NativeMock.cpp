/*
 * Dialog calls become log entries, and those that expect an answer get it at once on the caller's
 * own stack. A caller's callback has therefore already run when ShowConfirm or ShowAlert returns.
 */
#include "services/mocks/NativeMock.h"

#include "platform/core/Log.h"

namespace Qarn {

namespace {
// Writes two entries, the operation first, so the title and message can be matched to the call
// above them.
void LogCall(const char* operation, const std::string& title, const std::string& message) {
    Engine::Log::Info(operation);
    Engine::Log::Info(title + " : " + message);
}
}  // namespace

void NativeMock::Share(const std::string& title, const std::string& message) {
    LogCall("Share", title, message);
}

void NativeMock::Share(const std::string& title, const std::string& message,
                       const std::vector<std::uint8_t>&) {
    // The different name tells this overload apart from the text-only one in the log.
    LogCall("Share image", title, message);
}

void NativeMock::ShowPreloader() {
    Engine::Log::Info("ShowPreloader");
}

void NativeMock::HidePreloader() {
    Engine::Log::Info("HidePreloader");
}

void NativeMock::SendMail(const std::string& title, const std::string& message, const std::string&) {
    LogCall("SendMail", title, message);
}

void NativeMock::ShowConfirm(const std::string& title, const std::string& message, Callback callback,
                             const std::string&, const std::string&) {
    LogCall("ShowConfirm", title, message);
    // The answer is fixed, so a caller's handling of a refusal does not run with this mock.
    if (callback)
        callback(true);
}

void NativeMock::ShowAlert(const std::string& title, const std::string& message, Callback callback,
                           const std::string&) {
    LogCall("ShowAlert", title, message);
    if (callback)
        callback(true);
}

}  // namespace Qarn
