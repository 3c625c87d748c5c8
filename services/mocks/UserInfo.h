#pragma once
// A player as a social network knows them.

#include <string>

namespace Qarn {

struct UserInfo {
    std::string fb_id;  // the social network's user id
    std::string name;
};

}  // namespace Qarn
