#include "platform/core/Math.h"

#include <algorithm>
#include <cmath>

namespace Engine {

Quaternion EulerToQuaternion(Vector3 degrees) {
    Vector3 r = glm::radians(degrees);
    return glm::angleAxis(r.y, kVectorUp) * glm::angleAxis(r.x, kVectorRight) *
           glm::angleAxis(r.z, kVectorForward);
}

namespace {
float Wrap360(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0)
        wrapped += 360.0f;
    // fmod of a value just under 0 can round back up to exactly 360.
    return wrapped >= 360.0f ? 0.0f : wrapped;
}
}  // namespace

Vector3 QuaternionToEuler(Quaternion q) {
    // For R = Ry * Rx * Rz the matrix entries give: m[2][1] (row 1, col 2) = -sin(x),
    // m[2][0] = cos(x) sin(y), m[2][2] = cos(x) cos(y), m[0][1] = cos(x) sin(z), m[1][1] = cos(x) cos(z).
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    float sinX = -m[2][1];
    sinX = std::fmax(-1.0f, std::fmin(1.0f, sinX));
    float x = std::asin(sinX);
    float y;
    float z;
    if (std::fabs(sinX) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: only y - z (or y + z) is defined; put it all in y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

float Distance(Vector3 a, Vector3 b) {
    return glm::length(a - b);
}
float Distance(Vector2 a, Vector2 b) {
    return glm::length(a - b);
}
float GroundDistance(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}
int Clamp(int value, int min, int max) {
    return value < min ? min : (value > max ? max : value);
}
float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
Vector3 Lerp(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * Clamp01(t);
}

bool Approximately(float a, float b) {
    float scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::epsilon() * 8);
}

// The spring is integrated with the rational approximation of exp(-omega dt) from Game Programming
// Gems 4 ("Critically Damped Ease-In/Ease-Out Smoothing"), which stays stable for any step. Speed
// limiting clamps the remaining offset, and the final test stops the step short of passing the target.
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                   float maxSpeed) {
    if (!(deltaTime > 0))
        return current;
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    Vector3 originalTarget = target;
    Vector3 offset = current - target;
    float maxOffset = maxSpeed * smoothTime;
    float offsetLength = glm::length(offset);
    if (std::isfinite(maxOffset) && offsetLength > maxOffset && offsetLength > 0)
        offset *= maxOffset / offsetLength;
    target = current - offset;

    Vector3 temp = (velocity + omega * offset) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    Vector3 result = target + (offset + temp) * decay;

    // Arriving: never step past the target.
    if (glm::dot(originalTarget - current, result - originalTarget) > 0) {
        result = originalTarget;
        velocity = Vector3{0, 0, 0};
    }
    return result;
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    Vector3 v{velocity, 0, 0};
    Vector3 result =
        SmoothDamp(Vector3{current, 0, 0}, Vector3{target, 0, 0}, v, smoothTime, deltaTime, maxSpeed);
    velocity = v.x;
    return result.x;
}

}  // namespace Engine
