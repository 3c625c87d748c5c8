#pragma once
// One call of the debug GUI as a backend receives it: the control, its rectangle as the caller gave it
// and where that lands on the screen. The recording backend keeps these records as they come.

#include <string>

#include "platform/core/Math.h"
#include "platform/gui/GuiStyle.h"

namespace Engine {

enum class GuiCallKind {
    Button,
    TextField,
    Label,
    Box,
    Texture,
    BeginScrollView,
    EndScrollView,
    BeginWindow,
    EndWindow
};

/// Printable name of a call kind ("Button", "TextField", ...).
const char* GuiCallKindName(GuiCallKind kind);

struct GuiCall {
    GuiCallKind kind = GuiCallKind::Label;
    /// As the caller gave it: GUI coordinates (top-left origin, y downward, pixels) relative to the
    /// enclosing scroll view's content or window. For a scroll view, its visible area.
    Rect rect;
    /// `rect` on the screen, in GUI coordinates.
    Rect screenRect;
    /// The part of the screen the control may draw into (the enclosing scroll views and window).
    Rect clipRect;
    /// Caption of a button, label, box or window; content of a text field.
    std::string text;
    GuiStyle style;
    GuiColor backgroundColor;
    /// Texture: the image drawn. Not owned.
    const GuiTexture* texture = nullptr;
    /// BeginScrollView: the content area (caller's coordinates) and the scroll position passed in.
    Rect viewRect;
    Vector2 scrollPosition{0, 0};
    /// BeginWindow: the caller's window id; every call inside a window carries its id.
    int windowId = -1;
    /// 0 for the screen; every window drawn in a frame gets the next layer, drawn above the earlier ones.
    int layer = 0;
    /// Button: it reported a press. TextField: the text it returned differs from `text`.
    bool activated = false;
};

}  // namespace Engine
