#include "services/ads/AdsStateData.h"

#include "platform/core/Log.h"
#include "platform/core/MainThreadDispatcher.h"

namespace Qarn {

void AdsStateData::SafeInvoke(const AdsCallback& callback, const AdsEventArgs& args) {
    if (!callback)
        return;
    // The record is copied: a queued call must not depend on the caller's copy living on.
    Engine::MainThreadDispatcher::Enqueue([callback, args] { callback(args); });
}

void AdsStateData::SafeInvoke(const std::function<void()>& callback) {
    if (!callback)
        return;
    Engine::MainThreadDispatcher::Enqueue(callback);
}

void AdsStateData::DebugLog(std::string_view text) {
    Engine::Log::Info(text);
}

void AdsStateData::Reset() {
    isLoading = false;
    isLoaded = false;
}

}  // namespace Qarn
