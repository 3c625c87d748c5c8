#pragma once
// A login that always succeeds, as the player "Cheater", without a network. A missing callback where
// one must be given throws std::invalid_argument.

#include "services/mocks/ILoginService.h"

namespace Qarn {

class LoginMock final : public ILoginService {
public:
    void Login(const std::string& inputName, Callback callback, bool isOldNick) override;
    /// Calls back false: the mock server holds no name.
    void IsHaveServerName(Callback callback) override;
    std::string GetUserId() override { return "Cheater"; }
    bool IsLoggedIn() override { return true; }
    std::string GetUserName() override { return "Cheater"; }
    void SubmitName(const std::string& name, Callback callback) override;
    void SubmitCountry(const std::string&) override {}
    bool IsSubmitCountry() override { return true; }
    std::string GetCountry() override { return {}; }
    void LogOut() override {}
};

}  // namespace Qarn
