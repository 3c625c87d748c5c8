#pragma once
// Screen facts of one world, set by the host.

#include "platform/core/Math.h"

namespace Engine {

struct ScreenState {
    int width = 1080;
    int height = 1920;
    float dpi = 420;
    Rect safeArea{0, 0, 1080, 1920};  // pixels from the bottom-left corner
};

class Screen {
public:
    static int Width();
    static int Height();
    static float Dpi();
    static Rect SafeArea();
};

}  // namespace Engine
