#pragma once
// Turns records into JSON text and back. Records join by registering their fields with
// ENGINE_JSON_RECORD (platform/data/JsonRecord.h); the virtual pair takes them type-erased so that
// any folder can pass its own records through this interface.

#include <optional>
#include <string>
#include <string_view>

#include "platform/data/JsonRecord.h"

namespace Qarn {

class IJsonService {
public:
    virtual ~IJsonService() = default;

    /// The JSON text of `obj`.
    virtual std::string ToJson(Engine::Json::ConstValueRef obj) const = 0;
    /// Reads `json` into `target`, which holds the type's defaults; false when the text gives none.
    /// Throws Engine::Json::Error for text that is not JSON or does not fit the type.
    virtual bool FromJson(std::string_view json, Engine::Json::ValueRef target) const = 0;

    template <class T>
    std::string ToJson(const T& obj) const {
        return ToJson(Engine::Json::ConstValueRef::Of(obj));
    }
    /// The value read from `json` starting from T's defaults, or none.
    template <class T>
    std::optional<T> FromJson(std::string_view json) const {
        // Built in place: the value is read where it will be returned.
        std::optional<T> value(std::in_place);
        if (!FromJson(json, Engine::Json::ValueRef::Of(*value)))
            value.reset();
        return value;
    }
};

}  // namespace Qarn
