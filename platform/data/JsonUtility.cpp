/*
 * Hands JSON writing and reading to the Json functions, rejecting blank input first.
 */
#include "platform/data/JsonUtility.h"

namespace Engine {

std::string JsonUtility::ToJson(Json::ConstValueRef value, bool prettyPrint) {
    return Json::Serialize(value, prettyPrint ? 4 : -1);
}

void JsonUtility::FromJsonOverwrite(std::string_view json, Json::ValueRef target) {
    // Text of only spaces, tabs or line breaks also counts as empty, and target stays untouched.
    if (json.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw Json::Error("The JSON document is empty");
    Json::Deserialize(json, target);
}

}  // namespace Engine
