#pragma once
// Number texts made once and served from a cache: the same text object for a number every time.
// Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>

namespace Engine {
class Culture;
}

class StringHelper {
public:
    /// The decimal text of `number` in the current culture (Engine::Culture), made on the first request
    /// and cached for the whole run, one cache per culture; the reference stays valid for the whole run.
    static const std::string& GetNumber(std::int32_t number);

private:
    using NumberMap = std::unordered_map<std::int32_t, std::string>;
    /// The cache of the current culture.
    static NumberMap& MapNumber();

    inline static const Engine::Culture* s_Culture = nullptr;
    inline static NumberMap* s_MapNumber = nullptr;
};
