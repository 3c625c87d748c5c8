/*
 * Hands out shared wait objects: two constants, and a cache of timed waits keyed by the bits of
 * their float duration.
 */
#include "frame/WaitFor.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
const Engine::EndOfFrame s_EndOfFrame{};
const Engine::NextFixedStep s_FixedUpdate{};

// Values that compare equal share one key.
std::uint32_t KeyOf(float seconds) {
    // NaN has many bit patterns, so all are folded into one; otherwise each pattern would get its
    // own entry.
    if (std::isnan(seconds))
        seconds = std::numeric_limits<float>::quiet_NaN();
    else if (seconds == 0.0f)
        seconds = 0.0f;
    std::uint32_t key = 0;
    // Copies the bits unchanged, so 0.5 becomes 0x3F000000 and no durations are merged by
    // rounding.
    std::memcpy(&key, &seconds, sizeof key);
    return key;
}
}  // namespace

const Engine::EndOfFrame& WaitFor::EndOfFrame() {
    return s_EndOfFrame;
}

const Engine::NextFixedStep& WaitFor::FixedUpdate() {
    return s_FixedUpdate;
}

std::unordered_map<std::uint32_t, Engine::WaitForSeconds>& WaitFor::TimeInterval() {
    static std::unordered_map<std::uint32_t, Engine::WaitForSeconds> s_TimeInterval = [] {
        std::unordered_map<std::uint32_t, Engine::WaitForSeconds> map;
        map.reserve(100);
        return map;
    }();
    return s_TimeInterval;
}

const Engine::WaitForSeconds& WaitFor::Seconds(float seconds) {
    auto& cache = TimeInterval();
    const std::uint32_t key = KeyOf(seconds);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    // Growth of an unordered_map doesn't move its elements, so references given out earlier stay
    // valid.
    return cache.emplace(key, Engine::WaitForSeconds(seconds)).first->second;
}

Engine::Task WaitFor::Seconds(float seconds, std::function<void()> callback) {
    co_await Seconds(seconds);
    if (callback)
        callback();
}
