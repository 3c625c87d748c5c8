#pragma once
// The engine's one random generator. Deterministic for a seed on every platform: the mapping from
// generator output to ranges is done here, not by the standard library's distributions. New code draws
// from it (docs/conventions.md); the framework's helpers RandomHelper, RandomUtils::Sample and
// MathHelper::SetRandomSeed reach this same generator, and only RandomUtils::Shuffle keeps its own.

#include <cstdint>

namespace Engine {

class Random {
public:
    /// Re-seeds the generator (the command line's --seed, or the clock at start-up).
    static void InitState(std::uint64_t seed);
    static std::uint64_t Seed();
    /// An integer in [min, max); returns min when max <= min.
    static int Range(int min, int max);
    /// A float in [min, max], both ends included.
    static float Range(float min, float max);
    /// A float in [0, 1], both ends included.
    static float Value();
    /// 32 raw bits.
    static std::uint32_t Next();
};

}  // namespace Engine
