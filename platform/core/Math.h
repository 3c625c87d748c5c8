#pragma once
// The engine's maths: vector and rotation types, and the scalar and vector helpers the game logic uses
// beside them (distances, clamping, interpolation, and the critically damped smoothing that cameras
// ease with). Axes follow the usual game-engine convention: x right, y up, z forward; Euler angles are
// in degrees and applied in the order z, x, y.

#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

/// An axis-aligned rectangle: x, y is its minimum corner.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float XMax() const { return x + width; }
    float YMax() const { return y + height; }
    bool Contains(Vector2 point) const {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }
    bool operator==(const Rect&) const = default;
};

inline constexpr Vector3 kVectorUp{0, 1, 0};
inline constexpr Vector3 kVectorRight{1, 0, 0};
inline constexpr Vector3 kVectorForward{0, 0, 1};
inline const Quaternion kQuaternionIdentity{1, 0, 0, 0};

/// The rotation given by Euler angles in degrees (z first, then x, then y).
Quaternion EulerToQuaternion(Vector3 degrees);
/// Euler angles in degrees, each in [0, 360), that give `rotation`.
Vector3 QuaternionToEuler(Quaternion rotation);

/// True when `a` and `b` are closer than 1e-5 (the engine's approximate vector equality).
inline bool Approximately(Vector3 a, Vector3 b) {
    Vector3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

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
