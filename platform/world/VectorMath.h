#pragma once
// Scalar and vector helpers the game logic uses beside the core vector types: distances, clamping,
// interpolation and the critically damped smoothing that cameras ease with.

#include <limits>

#include "platform/core/Math.h"

namespace Engine {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Euclidean distance between two points.
float Distance(Vector3 a, Vector3 b);
float Distance(Vector2 a, Vector2 b);
/// Distance between two points seen from above (x and z only).
float GroundDistance(Vector3 a, Vector3 b);

/// `value` limited to [min, max]; min wins when min > max.
float Clamp(float value, float min, float max);
float Clamp01(float value);
int Clamp(int value, int min, int max);
/// a + (b - a) × t with t clamped to [0, 1].
float Lerp(float a, float b, float t);
Vector3 Lerp(Vector3 a, Vector3 b, float t);
/// True when a and b differ by less than a millionth of the larger, or by less than 8 × float epsilon.
bool Approximately(float a, float b);

/// Moves `current` towards `target` like a critically damped spring that reaches a still target in
/// about `smoothTime` seconds without overshooting. `velocity` is the caller's state, kept between
/// calls. `maxSpeed` limits the speed (kInfinity: no limit). smoothTime is floored at 0.0001 s; a
/// deltaTime of 0 or less leaves everything unchanged.
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                   float maxSpeed = kInfinity);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kInfinity);

}  // namespace Engine
