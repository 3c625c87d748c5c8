/*
 * Each operation that takes a callback answers with a fixed result before it returns, and no
 * argument is stored.
 */
#include "services/mocks/LoginMock.h"

#include <stdexcept>

namespace Qarn {

namespace {
// Turns an empty callback into an error that names the operation, instead of the
// std::bad_function_call that invoking it would throw.
void Require(const ILoginService::Callback& callback, const char* operation) {
    if (!callback)
        throw std::invalid_argument(std::string("LoginMock.") + operation + " needs a callback");
}
}  // namespace

void LoginMock::Login(const std::string&, Callback callback, bool) {
    Require(callback, "Login");
    callback(true);
}

void LoginMock::IsHaveServerName(Callback callback) {
    Require(callback, "IsHaveServerName");
    callback(false);
}

void LoginMock::SubmitName(const std::string&, Callback callback) {
    Require(callback, "SubmitName");
    callback(true);
}

}  // namespace Qarn
