#pragma once
// An orthographic camera: it sees a box `orthographicSize` world units above and below its centre,
// and aspect × that to each side, looking along its forward axis.

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {

struct Ray {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera final : public Component {
public:
    float OrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size) { m_OrthographicSize = size; }
    /// Width over height of the screen.
    float Aspect() const;

    /// Screen pixels from the bottom-left corner; z is the distance in front of the camera.
    Vector3 WorldToScreenPoint(Vector3 worldPoint) const;
    /// The world point at screen position (x, y) and distance z in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
    Ray ScreenPointToRay(Vector3 screenPoint) const;

    /// The active camera tagged "MainCamera", else the first active camera, else nullptr.
    static Camera* Main();

private:
    float m_OrthographicSize = 5;
};

}  // namespace Engine
