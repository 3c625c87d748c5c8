#pragma once
// Transform arithmetic: one component of a position or rotation at a time, a frame-rate-bound turn
// about z, and the size and scale that make a sprite cover a grid of cells.

#include "platform/core/Math.h"

namespace Engine {
class Transform;
}

class TransformHelper {
public:
    /// Sets one component of the world position, keeping the other two.
    static void SetX(Engine::Transform& transform, float value);
    static void SetY(Engine::Transform& transform, float value);
    static void SetZ(Engine::Transform& transform, float value);
    /// The same on the local position.
    static void SetLocalX(Engine::Transform& transform, float value);
    static void SetLocalY(Engine::Transform& transform, float value);
    static void SetLocalZ(Engine::Transform& transform, float value);
    /// Sets one world Euler angle in degrees, keeping the other two.
    static void SetRotateX(Engine::Transform& transform, float angle);
    static void SetRotateY(Engine::Transform& transform, float angle);
    /// One move of the world rotation towards Euler angles (0, 0, angleZ), by at most
    /// MAX_TURN_DEGREES_PER_SECOND times this frame's scaled time step.
    static void SetRotateZ(Engine::Transform& transform, float angleZ);
    static constexpr float MAX_TURN_DEGREES_PER_SECOND = 1500;

    /// The size of a grid of `width` x `height` cells of `gridSize` with gaps of `space` cells between
    /// them: (width*gx + (width-1)*space*gx, height*gy + (height-1)*space*gy, 0).
    static Engine::Vector3 GetSizeGridsFit(Engine::Vector2 gridSize, int width, int height, float space);
    /// The scale that makes a sprite of bounds size `spriteSize` cover that grid: (W/w, H/h, 1); when
    /// `angleZ` is exactly -90, 90 or 270 the grid is turned: (H/w, W/h, 1).
    static Engine::Vector3 GetScaleSpriteFit(Engine::Vector2 spriteSize, Engine::Vector2 gridSize, int width,
                                             int height, float space, float angleZ);
};
