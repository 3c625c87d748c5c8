/*
 * Converts the services configuration to and from JSON, and turns the JSON reader's errors into
 * ConfigError with the same message, so that callers of both readers need to catch one type for
 * them.
 */
#include "services/ServicesConfig.h"

#include "platform/data/JsonAsset.h"

namespace Qarn {

std::string ServicesConfig::ToText() const {
    return Engine::Json::ToJson(*this);
}

ServicesConfig ParseServicesConfig(std::string_view text, const std::string& fileName) {
    try {
        return Engine::Json::ReadAsset<ServicesConfig>(text, fileName);
    } catch (const Engine::Json::Error& error) {
        throw ConfigError(error.what());
    }
}

ServicesConfig LoadServicesConfig(const std::filesystem::path& path) {
    try {
        return Engine::Json::LoadAsset<ServicesConfig>(path);
    } catch (const Engine::Json::Error& error) {
        throw ConfigError(error.what());
    }
}

}  // namespace Qarn
