#include "frame/StringHelper.h"

#include "platform/data/Culture.h"

std::unordered_map<std::int32_t, std::string>& StringHelper::MapNumber() {
    static std::unordered_map<std::int32_t, std::string> s_MapNumber;
    return s_MapNumber;
}

const std::string& StringHelper::GetNumber(std::int32_t number) {
    auto& map = MapNumber();
    if (auto it = map.find(number); it != map.end())
        return it->second;
    // Map nodes never move, so the text handed out stays where it is while the map grows.
    return map.emplace(number, Engine::Culture::Current().FormatInt(number)).first->second;
}
