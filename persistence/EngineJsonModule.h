#pragma once
// The JSON service over the engine's JSON utility (not pretty printed). Unlike the general
// serializer, reading an empty text fails with the utility's error instead of giving none.

#include "persistence/IJsonService.h"

namespace Qarn {

class EngineJsonModule : public IJsonService {
public:
    using IJsonService::FromJson;
    using IJsonService::ToJson;

    std::string ToJson(Engine::Json::ConstValueRef obj) const override;
    /// Always true or throws: the utility reads null as the type's defaults.
    bool FromJson(std::string_view json, Engine::Json::ValueRef target) const override;
};

}  // namespace Qarn
