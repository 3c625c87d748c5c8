#pragma once
// Pointer and touch state of one world for the current frame. Hosts feed it before a frame runs; the
// "this frame" flags clear when the frame ends. Positions are screen pixels from the bottom-left corner.

#include <vector>

#include "platform/core/Math.h"

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0, 0};
    TouchPhase phase = TouchPhase::Began;
};

struct InputState {
    bool pointerDown = false;  // went down this frame
    bool pointerHeld = false;
    bool pointerUp = false;  // released this frame
    Vector2 pointerPosition{0, 0};
    std::vector<Touch> touches;

    void Press(Vector2 position);
    void Release(Vector2 position);
    void Move(Vector2 position) { pointerPosition = position; }
    /// Called at the end of each frame.
    void EndFrame();
};

/// Static accessors for the current world's input (button 0 is the primary pointer).
class Input {
public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 MousePosition();
    static int TouchCount();
    static Touch GetTouch(int index);
};

}  // namespace Engine
