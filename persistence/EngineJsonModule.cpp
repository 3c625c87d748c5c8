/*
 * Passes type-erased records straight to the engine's JSON utility; its errors reach the caller,
 * since nothing is caught here.
 */
#include "persistence/EngineJsonModule.h"

#include "platform/data/JsonUtility.h"

namespace Qarn {

std::string EngineJsonModule::ToJson(Engine::Json::ConstValueRef obj) const {
    return Engine::JsonUtility::ToJson(obj, false);
}

bool EngineJsonModule::FromJson(std::string_view json, Engine::Json::ValueRef target) const {
    Engine::JsonUtility::FromJsonOverwrite(json, target);
    return true;
}

}  // namespace Qarn
