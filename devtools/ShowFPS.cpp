/*
 * Smooths the frame time in Update and draws it as outlined text in OnGUI. The outline comes from
 * drawing the same text repeatedly in the border colour at shifted positions, then once more in
 * the inner colour.
 */
#include "devtools/ShowFPS.h"

#include <fmt/format.h>

#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/data/Culture.h"
#include "platform/gui/Gui.h"

namespace QarnModules {

using Engine::Gui;
using Engine::Rect;

std::string ShowFPS::Format(float deltaTime) {
    std::string text = fmt::format("{:.1f} ms ({:.0f} fps)", deltaTime * 1000.0f, 1.0f / deltaTime);
    // The decimal point follows the current culture.
    if (auto dot = text.find('.'); dot != std::string::npos)
        text.replace(dot, 1, Engine::Culture::Current().DecimalSeparator());
    return text;
}

void ShowFPS::Update() {
    // The average starts at 0, so it climbs to the real value: with steady frames about a tenth of
    // the gap is left after 22 updates.
    deltaTime += (Engine::Time::UnscaledDeltaTime() - deltaTime) * 0.1f;
}

void ShowFPS::OnGUI() {
    const int width = Engine::Screen::Width();
    const int height = Engine::Screen::Height();
    // Two percent of the screen height, rounded down: 1080 gives 21. Multiplying first keeps the
    // integer division from yielding 0.
    const int textHeight = height * 2 / 100;
    Engine::GuiStyle style;
    style.alignment = Engine::TextAnchor::UpperLeft;
    style.fontSize = textHeight;
    DrawTextWithOutline(Rect{0, 0, static_cast<float>(width), static_cast<float>(textHeight)},
                        Format(deltaTime), style, Engine::GuiColor::Black(), Engine::GuiColor::White(), 1);
}

void ShowFPS::DrawTextWithOutline(Rect centerRect, std::string_view text, Engine::GuiStyle& style,
                                  Engine::GuiColor borderColor, Engine::GuiColor innerColor,
                                  int borderWidth) {
    const float border = static_cast<float>(borderWidth);
    style.normal.textColor = borderColor;
    Rect r = centerRect;
    r.x -= border;
    r.y -= border;
    Gui::Label(r, text, &style);
    // Walk the ring around the centre one pixel at a time: right, down, left, up.
    while (r.x <= centerRect.x + border) {
        // Moving before drawing keeps the corner where the previous side ended from being drawn
        // twice.
        ++r.x;
        Gui::Label(r, text, &style);
    }
    while (r.y <= centerRect.y + border) {
        ++r.y;
        Gui::Label(r, text, &style);
    }
    while (r.x >= centerRect.x - border) {
        --r.x;
        Gui::Label(r, text, &style);
    }
    while (r.y >= centerRect.y - border) {
        --r.y;
        Gui::Label(r, text, &style);
    }
    // The inner text comes last so that it covers the border copies.
    style.normal.textColor = innerColor;
    Gui::Label(centerRect, text, &style);
}

}  // namespace QarnModules
