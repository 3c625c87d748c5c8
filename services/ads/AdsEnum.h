#pragma once
// The ad kinds. Both banner kinds (values below 2) are one banner slot; only the position given when
// it is created differs.

#include <cstdint>
#include <string>

namespace Qarn {

enum class AdsEnum : std::int32_t {
    BANNER_TOP = 0,
    BANNER_BOTTOM = 1,
    INTERSTITIAL = 2,
    REWARD = 3,
};

/// True for BANNER_TOP and BANNER_BOTTOM.
inline bool IsBanner(AdsEnum adsType) {
    return static_cast<std::int32_t>(adsType) < 2;
}

/// The kind's name as declared ("INTERSTITIAL"); a value outside the enumeration gives its number.
inline std::string AdsEnumName(AdsEnum adsType) {
    switch (adsType) {
        case AdsEnum::BANNER_TOP:
            return "BANNER_TOP";
        case AdsEnum::BANNER_BOTTOM:
            return "BANNER_BOTTOM";
        case AdsEnum::INTERSTITIAL:
            return "INTERSTITIAL";
        case AdsEnum::REWARD:
            return "REWARD";
    }
    return std::to_string(static_cast<std::int32_t>(adsType));
}

}  // namespace Qarn
