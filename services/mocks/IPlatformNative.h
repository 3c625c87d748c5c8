#pragma once
// The phone's native dialogs: sharing, a busy indicator, mail, confirmations and alerts.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Qarn {

class IPlatformNative {
public:
    using Callback = std::function<void(bool)>;
    virtual ~IPlatformNative() = default;

    virtual void Share(const std::string& title, const std::string& message) = 0;
    /// `image` is an encoded picture (PNG or JPEG bytes) held in memory.
    virtual void Share(const std::string& title, const std::string& message,
                       const std::vector<std::uint8_t>& image) = 0;
    virtual void ShowPreloader() = 0;
    virtual void HidePreloader() = 0;
    virtual void SendMail(const std::string& title, const std::string& message,
                          const std::string& address) = 0;
    /// `callback` (may be none) learns whether the positive button was chosen.
    virtual void ShowConfirm(const std::string& title, const std::string& message, Callback callback,
                             const std::string& positiveBtnText, const std::string& negativeBtnText) = 0;
    /// `callback` (may be none) runs when the alert is dismissed, with true.
    virtual void ShowAlert(const std::string& title, const std::string& message, Callback callback,
                           const std::string& btnText) = 0;
};

}  // namespace Qarn
