#pragma once
// The JSON service over the general serializer: compact text, members in declaration order,
// enumerations as integers, none as null; reading keeps the defaults of members the text lacks and
// ignores members the type lacks; an empty text (or null) gives none.

#include "persistence/IJsonService.h"

namespace Qarn {

class JsonSerializerModule : public IJsonService {
public:
    using IJsonService::FromJson;
    using IJsonService::ToJson;

    std::string ToJson(Engine::Json::ConstValueRef obj) const override;
    bool FromJson(std::string_view json, Engine::Json::ValueRef target) const override;
};

}  // namespace Qarn
