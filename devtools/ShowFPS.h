#pragma once
// The frame-time overlay: the smoothed real frame time and the frame rate it makes, in white text with a
// black outline along the top of the screen. The cheat panel's "Show FPS" entry switches its object.

#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/gui/GuiStyle.h"

namespace QarnModules {

class ShowFPS : public Engine::Component {
public:
    /// Seconds per frame, smoothed: each frame moves it a tenth of the way to the unscaled frame time.
    float deltaTime = 0;

    /// The overlay's text for a frame time: "16.7 ms (60 fps)".
    static std::string Format(float deltaTime);
    /// Draws `text` in `borderColor` around `centerRect` (a ring `borderWidth` pixels out), then in
    /// `innerColor` at `centerRect`. Changes `style`'s normal text colour.
    static void DrawTextWithOutline(Engine::Rect centerRect, std::string_view text, Engine::GuiStyle& style,
                                    Engine::GuiColor borderColor, Engine::GuiColor innerColor,
                                    int borderWidth);

    void Update() override;
    void OnGUI() override;
    /// Before the cheat panel (-100), so that the panel's Close, which shares the readout's corner,
    /// is drawn over it and stays readable.
    int ExecutionOrder() const override { return -200; }
};

}  // namespace QarnModules
