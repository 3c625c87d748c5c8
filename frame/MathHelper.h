#pragma once
// The framework's small arithmetic: clamping, component-wise vector products and quotients, and
// weighted random indices drawn from the engine's generator. The engine's own maths (vector types,
// distances, interpolation, smoothing) is platform/core/Math.h.

#include <cstdint>
#include <span>

#include "platform/core/Math.h"

class MathHelper {
public:
    /// `value` raised to `min` if below it, then lowered to `max` if above it (so `max` wins when
    /// min > max).
    static int ClampInt(int value, int min, int max);
    static Engine::Vector3 DivideVector(Engine::Vector3 a, Engine::Vector3 b) { return a / b; }
    static Engine::Vector3 MultiplyVector(Engine::Vector3 a, Engine::Vector3 b) { return a * b; }
    /// Seeds the engine's random generator.
    static void SetRandomSeed(std::uint64_t seed);
    /// A random index weighted by `ratio`: a weight's chance is its share of the sum of the positive
    /// weights; weights that are not positive are never picked. With no weights, or none positive, a
    /// uniform index in [0, itemLength).
    static int GetRandomIndexByRatioList(std::span<const int> ratio, int itemLength);
    static int GetRandomIndexByRatioList(std::span<const float> ratio, int itemLength);
};
