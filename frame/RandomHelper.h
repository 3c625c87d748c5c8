#pragma once
// Ranges drawn from the engine's one generator (Engine::Random), so seeded runs repeat.

#include "platform/core/Random.h"

class RandomHelper {
public:
    /// An integer in [min, max); min when max <= min.
    static int Range(int min, int max) { return Engine::Random::Range(min, max); }
    /// A float in [min, max], both ends included.
    static float Range(float min, float max) { return Engine::Random::Range(min, max); }
};
