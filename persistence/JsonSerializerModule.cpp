/*
 * Hands type-erased records to the general serializer and returns its result unchanged, so false
 * means no value was given.
 */
#include "persistence/JsonSerializerModule.h"

namespace Qarn {

std::string JsonSerializerModule::ToJson(Engine::Json::ConstValueRef obj) const {
    return Engine::Json::Serialize(obj);
}

bool JsonSerializerModule::FromJson(std::string_view json, Engine::Json::ValueRef target) const {
    return Engine::Json::Deserialize(json, target);
}

}  // namespace Qarn
