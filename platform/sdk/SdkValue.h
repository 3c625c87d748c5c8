#pragma once
// The values an SDK event parameter can hold, and the parameter map the SDKs take. A monostate is a
// null value.

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace Engine {

using SdkValue = std::variant<std::monostate, bool, std::int32_t, std::int64_t, float, double, std::string>;
using SdkParameters = std::map<std::string, SdkValue>;

/// The value as display text: "" for null, "True"/"False" for booleans, shortest round-trip decimals.
std::string SdkValueText(const SdkValue& value);

}  // namespace Engine
