#include "services/ServicesConfig.h"

#include <fstream>
#include <sstream>

namespace Qarn {

namespace {

// Walks a record type alongside its JSON and reports the first member the text lacks, as a dotted
// path ("kochavaConfig.iosID", "abTestConfigs[1].KeyName"). Reading alone would quietly keep the
// default of a missing member; a configuration asset must spell out every value.
template <class T>
void RequireMembers(const Engine::Json::Node& node, const std::string& path);

template <class Record, class Member>
void RequireField(const Engine::Json::Node& node, const Engine::Json::Field<Record, Member>& field,
                  const std::string& path) {
    std::string where = path.empty() ? field.name : path + "." + field.name;
    auto member = node.Find(field.name);
    if (!member)
        throw ConfigError("missing member \"" + where + "\"");
    RequireMembers<Member>(*member, where);
}

template <class T>
void RequireMembers(const Engine::Json::Node& node, const std::string& path) {
    if constexpr (Engine::Json::detail::Record<T>) {
        if (!node.IsObject())
            throw ConfigError("\"" + path + "\" must be an object");
        std::apply([&](const auto&... fields) { (RequireField(node, fields, path), ...); },
                   EngineJsonFields(static_cast<const T*>(nullptr)));
    } else if constexpr (Engine::Json::detail::IsVector<T>::value) {
        if (!node.IsArray())
            throw ConfigError("\"" + path + "\" must be an array");
        for (std::size_t i = 0; i < node.Size(); ++i)
            RequireMembers<typename T::value_type>(node.At(i), path + "[" + std::to_string(i) + "]");
    }
}

}  // namespace

std::string ServicesConfig::ToText() const {
    return Engine::Json::ToJson(*this);
}

ServicesConfig ParseServicesConfig(std::string_view text, const std::string& fileName) {
    ServicesConfig config;
    Engine::Json::ValueRef strict{&config, [](const Engine::Json::Node& node, void* target) {
                                      RequireMembers<ServicesConfig>(node, "");
                                      Engine::Json::Read(node, *static_cast<ServicesConfig*>(target));
                                  }};
    try {
        if (!Engine::Json::Deserialize(text, strict))
            throw ConfigError("the file is empty");
    } catch (const ConfigError& error) {
        throw ConfigError(fileName + ": " + error.what());
    } catch (const Engine::Json::Error& error) {
        throw ConfigError(fileName + ": " + error.what());
    }
    return config;
}

ServicesConfig LoadServicesConfig(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw ConfigError(path.string() + ": cannot be opened");
    std::ostringstream text;
    text << file.rdbuf();
    return ParseServicesConfig(text.str(), path.string());
}

}  // namespace Qarn
