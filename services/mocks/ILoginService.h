#pragma once
// A player login with a nickname and a country. Callbacks take whether the operation succeeded.

#include <functional>
#include <string>

namespace Qarn {

class ILoginService {
public:
    using Callback = std::function<void(bool)>;
    virtual ~ILoginService() = default;

    /// `callback` must be given.
    virtual void Login(const std::string& inputName, Callback callback, bool isOldNick) = 0;
    /// Answers whether the server already holds a name for the player; `callback` must be given.
    virtual void IsHaveServerName(Callback callback) = 0;
    virtual std::string GetUserId() = 0;
    virtual bool IsLoggedIn() = 0;
    virtual std::string GetUserName() = 0;
    /// `callback` must be given.
    virtual void SubmitName(const std::string& name, Callback callback) = 0;
    virtual void SubmitCountry(const std::string& countryCode) = 0;
    virtual bool IsSubmitCountry() = 0;
    virtual std::string GetCountry() = 0;
    virtual void LogOut() = 0;
};

}  // namespace Qarn
