#pragma once
// Vector and rotation types of the engine. Axes follow the usual game-engine convention: x right,
// y up, z forward; Euler angles are in degrees and applied in the order z, x, y.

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

}  // namespace Engine
