#pragma once
// The engine's own JSON utility for registered records (see JsonRecord.h): the form an engine's
// editor writes, optionally pretty printed, and reading into a new or an existing value.

#include <string>
#include <string_view>

#include "platform/data/JsonRecord.h"

namespace Engine {

class JsonUtility {
public:
    /// Compact JSON of `value`, or indented by four spaces when `prettyPrint`.
    static std::string ToJson(Json::ConstValueRef value, bool prettyPrint = false);
    /// Reads `json` into `target`, keeping what the text does not give; null changes nothing. Throws
    /// Json::Error for an empty text ("The JSON document is empty"), text that is not JSON or that
    /// does not fit the target.
    static void FromJsonOverwrite(std::string_view json, Json::ValueRef target);

    template <class T>
    static std::string ToJson(const T& value, bool prettyPrint = false) {
        return ToJson(Json::ConstValueRef::Of(value), prettyPrint);
    }
    /// A new T read from `json` (see FromJsonOverwrite).
    template <class T>
    static T FromJson(std::string_view json) {
        T value{};
        FromJsonOverwrite(json, Json::ValueRef::Of(value));
        return value;
    }
};

}  // namespace Engine
