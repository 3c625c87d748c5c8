#pragma once
// JSON forms of SDK values, for the event sinks. Included only by the SDKs' own sources.

#include <nlohmann/json.hpp>

#include "platform/sdk/SdkValue.h"

namespace Engine::detail {

inline nlohmann::ordered_json ToJson(const SdkValue& value) {
    return std::visit(
        [](const auto& held) -> nlohmann::ordered_json {
            if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>)
                return nullptr;
            else
                return held;
        },
        value);
}

inline nlohmann::ordered_json ToJson(const SdkParameters& parameters) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : parameters)
        object[key] = ToJson(value);
    return object;
}

}  // namespace Engine::detail
