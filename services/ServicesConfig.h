#pragma once
// The services configuration asset: identifiers, A/B tests and switches set outside the program and
// loaded from `services_config.json` in the configuration folder. It is read as a configuration asset
// (platform/data/JsonAsset.h): a file that does not parse, or lacks a member or holds one that does not
// fit, stops start-up with one message naming the file and the member (LoadServicesConfig).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/data/JsonRecord.h"
#include "services/ABTestConfig.h"
#include "services/ads/AdsConfig.h"

namespace Qarn {

/// One ad unit of an eCPM waterfall: its identifiers and its expected revenue per thousand views.
struct EcpmAdConfig {
    AdsConfig Config;
    double Ecpm = 0;
};
ENGINE_JSON_RECORD(EcpmAdConfig, Config, Ecpm)

/// One daily mission as authored with the game's content.
struct DailyMissionConfig {
    std::string KeyName;
    std::int32_t ConditionValue = 0;
    bool IsCanSkip = false;
    std::int32_t RewardEarn = 0;
    std::int32_t SkipCost = 0;
};
ENGINE_JSON_RECORD(DailyMissionConfig, KeyName, ConditionValue, IsCanSkip, RewardEarn, SkipCost)

enum class IapType : std::int32_t { Consume = 0, NonConsume = 1, Subscription = 2 };

struct IapProduct {
    std::string Id;
    IapType Type = IapType::Consume;
    std::string AndroidId;
    std::string IosId;
};
ENGINE_JSON_RECORD(IapProduct, Id, Type, AndroidId, IosId)

struct IapConfig {
    std::vector<IapProduct> products;
};
ENGINE_JSON_RECORD(IapConfig, products)

struct RemoteConfigData {
    std::string keyName;
    std::string remoteKeyAndroid;
    std::string remoteKeyIOS;
    std::string testValue;
};
ENGINE_JSON_RECORD(RemoteConfigData, keyName, remoteKeyAndroid, remoteKeyIOS, testValue)

/// The attribution SDK's application identifiers.
struct KochavaConfig {
    std::string androidID;
    std::string iosID;
};
ENGINE_JSON_RECORD(KochavaConfig, androidID, iosID)

struct ServicesConfig {
    std::int32_t bundleVersion = 0;
    std::vector<ABTestConfig> abTestConfigs;
    bool IsTestNoAnalytic = false;
    std::vector<DailyMissionConfig> dailyMissionConfigs;
    bool IsNoAds = false;
    bool IsEditorAdsLoaded = false;
    AdsConfig AppodealConfig;
    std::vector<EcpmAdConfig> EcpmAds;
    std::vector<EcpmAdConfig> EcpmAdsWaterfall;  // not part of the asset: filled on demand
    AdsConfig ApplovinConfig;
    AdsConfig IronSourceConfig;
    bool IapTestFree = false;
    ::Qarn::IapConfig IapConfig;
    std::string publisherAppId;  // the application identifier of the publisher's platform
    std::string SecretKey;
    bool IsLoginOldNick = false;
    KochavaConfig kochavaConfig;
    bool isTestRemoteConfig = false;
    std::vector<RemoteConfigData> remoteConfigs;
    std::string GDPR_KEY = "Gdpr";  // not part of the asset

    /// The configuration as one line of JSON, for the log.
    std::string ToText() const;
    /// The eCPM waterfall: on the first call (while it is empty) EcpmAds is sorted in place, best eCPM
    /// first, and kept as the waterfall; later calls return the kept list unchanged.
    std::vector<EcpmAdConfig>& GetEcpmAdsWaterfall();
};
// The asset's members; EcpmAdsWaterfall and GDPR_KEY are filled in code and not read from it.
ENGINE_JSON_RECORD(ServicesConfig, bundleVersion, abTestConfigs, IsTestNoAnalytic, dailyMissionConfigs,
                   IsNoAds, IsEditorAdsLoaded, AppodealConfig, EcpmAds, ApplovinConfig, IronSourceConfig,
                   IapTestFree, IapConfig, publisherAppId, SecretKey, IsLoginOldNick, kochavaConfig,
                   isTestRemoteConfig, remoteConfigs)

/// The file name of the asset in the configuration folder.
inline constexpr const char* SERVICES_CONFIG_FILE = "services_config.json";

/// Thrown by LoadServicesConfig; what() names the file and, for a missing or wrong member, the member.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Reads `path`, requiring every member of every record. Throws ConfigError.
ServicesConfig LoadServicesConfig(const std::filesystem::path& path);
/// Parses `text` as if it came from `fileName`. Throws ConfigError.
ServicesConfig ParseServicesConfig(std::string_view text, const std::string& fileName);

}  // namespace Qarn
