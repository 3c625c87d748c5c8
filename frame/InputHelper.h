#pragma once
// Touch or mouse, whichever the device has: the primary pointer's state and position.

#include "platform/core/Math.h"

namespace Engine {
class Camera;
}

class InputHelper {
public:
    /// True while the primary pointer (button 0) is held, not only in the frame it went down.
    static bool IsClickDown();
    /// The first touch's screen position if any touch exists, else the mouse position; z is 0.
    static Engine::Vector3 GetClickScreenPos();
    /// That screen position turned into a world point by `camera`.
    static Engine::Vector3 GetClickWorldPos(const Engine::Camera& camera);
};
