#pragma once
// The ad identifiers of the services configuration asset: the SDK key and ad-unit ids of one phone
// platform, and the pair for both. Loaded from JSON by the services configuration.

#include <string>

#include "platform/data/JsonRecord.h"

namespace Qarn {

struct AdsPlatformConfig {
    std::string appID;  // the SDK key of the app
    std::string interstitialID;
    std::string bannerID;
    std::string rewardID;
};
ENGINE_JSON_RECORD(AdsPlatformConfig, appID, interstitialID, bannerID, rewardID)

struct AdsConfig {
    AdsPlatformConfig android;
    AdsPlatformConfig ios;
};
ENGINE_JSON_RECORD(AdsConfig, android, ios)

}  // namespace Qarn
