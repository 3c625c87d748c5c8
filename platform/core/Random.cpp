/*
 * Draws random numbers from one process-wide Mersenne Twister, seeded from the clock on first use.
 * The integer and float ranges are both mapped from Next, so a given seed repeats its results as
 * long as the calls come in the same order.
 */
#include "platform/core/Random.h"

#include <chrono>
#include <random>

namespace Engine {

namespace {
struct RandomState {
    std::uint64_t seed;
    std::mt19937 generator;
    RandomState() {
        seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        // Folds the high half into the low one, so seeds that differ only above bit 31 still
        // differ here.
        generator.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
    }
};
RandomState& State() {
    static RandomState state;
    return state;
}
}  // namespace

void Random::InitState(std::uint64_t seed) {
    State().seed = seed;
    State().generator.seed(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
}

std::uint64_t Random::Seed() {
    return State().seed;
}

std::uint32_t Random::Next() {
    return static_cast<std::uint32_t>(State().generator());
}

int Random::Range(int min, int max) {
    // An empty range returns without drawing, so it does not advance the sequence.
    if (max <= min)
        return min;
    // Multiply-shift maps 32 bits onto the span without the modulo's bias towards small values.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // With a span of 10, a draw of 0x80000000 gives 5 and the largest draw gives 9.
    std::uint64_t offset = (static_cast<std::uint64_t>(Next()) * span) >> 32;
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(offset));
}

float Random::Value() {
    return static_cast<float>(static_cast<double>(Next()) / 4294967295.0);
}

float Random::Range(float min, float max) {
    return min + (max - min) * Value();
}

}  // namespace Engine
