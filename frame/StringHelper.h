#pragma once
// Number texts made once and served from a cache: the same text object for a number every time.
// Main thread only.

#include <cstdint>
#include <string>
#include <unordered_map>

class StringHelper {
public:
    /// The decimal text of `number` in the current culture (Engine::Culture), made on the first request
    /// and cached for the whole run; the reference stays valid for the whole run. A later change of
    /// the current culture does not reach numbers already cached.
    static const std::string& GetNumber(std::int32_t number);

private:
    static std::unordered_map<std::int32_t, std::string>& MapNumber();
};
