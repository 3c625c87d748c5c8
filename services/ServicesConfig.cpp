/*
 * Turns the services configuration from JSON text into a ServicesConfig and back. Loading reads
 * the file, parses it as an asset and then checks number ranges, so a caller gets a configuration
 * only after all three steps; JSON errors on the way leave as ConfigError.
 */
#include "services/ServicesConfig.h"

#include <cmath>

#include "platform/data/JsonAsset.h"

namespace Qarn {

std::string ServicesConfig::ToText() const {
    return Engine::Json::ToJson(*this);
}

namespace {

// The ranges a record cannot state: coins and counts are never negative, and an eCPM is a finite
// amount of money.
void CheckRanges(const ServicesConfig& config, const std::string& fileName) {
    for (std::size_t i = 0; i < config.dailyMissionConfigs.size(); ++i) {
        const DailyMissionConfig& mission = config.dailyMissionConfigs[i];
        // Builds the member path for the message, such as "dailyMissionConfigs[2].RewardEarn" for
        // the third mission.
        const std::string at = "dailyMissionConfigs[" + std::to_string(i) + "].";
        if (mission.ConditionValue < 0)
            Engine::Json::RefuseMember(fileName, at + "ConditionValue", "must not be negative");
        if (mission.RewardEarn < 0)
            Engine::Json::RefuseMember(fileName, at + "RewardEarn", "must not be negative");
        if (mission.SkipCost < 0)
            Engine::Json::RefuseMember(fileName, at + "SkipCost", "must not be negative");
    }
    // Zero is accepted. NaN compares false with `< 0`, so the isfinite test is what refuses it.
    for (std::size_t i = 0; i < config.EcpmAds.size(); ++i)
        if (!std::isfinite(config.EcpmAds[i].Ecpm) || config.EcpmAds[i].Ecpm < 0)
            Engine::Json::RefuseMember(fileName, "EcpmAds[" + std::to_string(i) + "].Ecpm",
                                       "must be a finite number, not negative");
}

}  // namespace

ServicesConfig ParseServicesConfig(std::string_view text, const std::string& fileName) {
    try {
        ServicesConfig config = Engine::Json::ReadAsset<ServicesConfig>(text, fileName);
        CheckRanges(config, fileName);
        return config;
    } catch (const Engine::Json::Error& error) {
        throw ConfigError(error.what());
    }
}

ServicesConfig LoadServicesConfig(const std::filesystem::path& path) {
    try {
        return ParseServicesConfig(Engine::Json::ReadTextFile(path), path.string());
    } catch (const Engine::Json::Error& error) {
        // Covers errors from reading the file; a ConfigError from ParseServicesConfig is not a
        // Json::Error and passes through unchanged.
        throw ConfigError(error.what());
    }
}

}  // namespace Qarn
