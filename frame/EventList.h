#pragma once
// The event names of the framework. Any other text is a valid event name too (a button raises the
// name the scene gives it).

#include <string_view>

namespace Qarn {

struct EventList {
    struct Service {
        static constexpr std::string_view LOAD_SCENE = "Service.LOAD_SCENE";
        static constexpr std::string_view INIT_DONE = "Service.INIT_DONE";
        static constexpr std::string_view LOGIN_DONE = "Service.LOGIN_DONE";
        static constexpr std::string_view FIREBASE_LOADED = "Service.FIREBASE_LOADED";
        static constexpr std::string_view FACEBOOK_LOADED = "Service.FACEBOOK_LOADED";
        static constexpr std::string_view INIT_AD_DONE = "Service.INIT_AD_DONE";
        static constexpr std::string_view INIT_IAP_DONE = "Service.INIT_IAP_DONE";
        static constexpr std::string_view COUNT_ONE_SEC = "Service.COUNT_ONE_SEC";
        static constexpr std::string_view REMOTE_CONFIG_LOADED = "Service.REMOTE_CONFIG_LOADED";
        static constexpr std::string_view UPDATE_TIME_SERVER = "Service.UPDATE_TIME_SERVER";
    };
};

}  // namespace Qarn
