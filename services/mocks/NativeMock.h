#pragma once
// Native dialogs that only log: each operation logs its name, then (except the preloader) a line
// "title : message". A confirmation answers the positive choice and an alert is dismissed at once.
// Button texts, the mail address and the image are ignored. The three platforms' mocks behave alike.

#include "services/mocks/IPlatformNative.h"

namespace Qarn {

class NativeMock : public IPlatformNative {
public:
    void Share(const std::string& title, const std::string& message) override;
    void Share(const std::string& title, const std::string& message,
               const std::vector<std::uint8_t>& image) override;
    void ShowPreloader() override;
    void HidePreloader() override;
    void SendMail(const std::string& title, const std::string& message, const std::string& address) override;
    void ShowConfirm(const std::string& title, const std::string& message, Callback callback,
                     const std::string& positiveBtnText, const std::string& negativeBtnText) override;
    void ShowAlert(const std::string& title, const std::string& message, Callback callback,
                   const std::string& btnText) override;
};

class AndroidNativeMock final : public NativeMock {};
class IOSNativeMock final : public NativeMock {};
class EditorNativeMock final : public NativeMock {};

}  // namespace Qarn
