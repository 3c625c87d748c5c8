#include "platform/core/Math.h"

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

}  // namespace Engine
