#pragma once
// Plain records of the debug GUI: colours, textures, styles and the skin that holds the default style of
// every control. Styles are values: copy one from the skin and change the copy.

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

/// A colour with components in [0, 1].
struct GuiColor {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;

    static constexpr GuiColor White() { return {1, 1, 1, 1}; }
    static constexpr GuiColor Black() { return {0, 0, 0, 1}; }
    static constexpr GuiColor Cyan() { return {0, 1, 1, 1}; }
    bool operator==(const GuiColor&) const = default;
};

/// An image the GUI can draw: RGBA8 pixels, rows from the top.
struct GuiTexture {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    /// The engine's plain white texture (4 x 4); lives for the whole run.
    static const GuiTexture& White();
};

/// Where a control's text sits inside its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// How a control looks in one of its states.
struct GuiStyleState {
    GuiColor textColor = GuiColor::White();
    /// Fill of the control, tinted by the GUI's background colour; none: the backend's own look for the
    /// control. Not owned: the texture must outlive every style that names it.
    const GuiTexture* background = nullptr;
    bool operator==(const GuiStyleState&) const = default;
};

struct GuiStyle {
    std::string name;
    GuiStyleState normal;
    /// Pixel height of the text; 0: the backend's default size.
    int fontSize = 0;
    TextAnchor alignment = TextAnchor::MiddleLeft;
    /// Fixed width of the control in pixels; 0: none (scroll bars use it as their thickness).
    float fixedWidth = 0;
    bool operator==(const GuiStyle&) const = default;
};

/// How thick a scroll bar drawn in `style` is.
inline float ScrollbarThickness(const GuiStyle& style) {
    return style.fixedWidth > 0 ? style.fixedWidth : 12.0f;
}

/// The default style of every control kind.
struct GuiSkin {
    GuiStyle box{"box", {}, 0, TextAnchor::UpperCenter};
    GuiStyle button{"button", {}, 0, TextAnchor::MiddleCenter};
    GuiStyle textField{"textfield", {}, 0, TextAnchor::UpperLeft};
    GuiStyle label{"label", {}, 0, TextAnchor::UpperLeft};
    GuiStyle window{"window", {}, 0, TextAnchor::UpperCenter};
    GuiStyle verticalScrollbar{"verticalscrollbar", {}, 0, TextAnchor::UpperLeft, 15};
};

}  // namespace Engine
