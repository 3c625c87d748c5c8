#include "frame/StringHelper.h"

#include <map>

#include "platform/data/Culture.h"

StringHelper::NumberMap& StringHelper::MapNumber() {
    const Engine::Culture* culture = &Engine::Culture::Current();
    if (culture != s_Culture || s_MapNumber == nullptr) {
        // Never destroyed or cleared: texts handed out stay valid while the process exits.
        static auto* s_Maps = new std::map<const Engine::Culture*, NumberMap>;
        s_Culture = culture;
        s_MapNumber = &(*s_Maps)[culture];
    }
    return *s_MapNumber;
}

const std::string& StringHelper::GetNumber(std::int32_t number) {
    NumberMap& map = MapNumber();
    if (auto it = map.find(number); it != map.end())
        return it->second;
    // Map nodes never move, so the text handed out stays where it is while the map grows.
    return map.emplace(number, Engine::Culture::Current().FormatInt(number)).first->second;
}
