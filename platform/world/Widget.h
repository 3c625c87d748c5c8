#pragma once
// UI widgets: rectangles on a Canvas that a renderer draws and the UI event system hit-tests. A
// widget's rectangle is centred on its transform's position; its size is in canvas units, scaled by the
// transforms above it (so a scale tween grows the widget and its touch area alike). Widgets are plain
// data: the game writes colours, texts and sprites, the renderer reads them.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/world/Color.h"

namespace Engine {

class Canvas;

class Widget : public Component {
public:
    Vector2 size{100, 100};  // canvas units
    /// Whether pointers hit it (a hit on a widget above a button keeps the button from being pressed).
    bool raycastTarget = true;

    /// The canvas above this widget, or nullptr when it is not below one.
    Canvas* GetCanvas() const;
    /// Its rectangle in screen pixels (x, y the bottom-left corner).
    Rect ScreenRect() const;
    /// The centre of its rectangle in screen pixels, where a bot taps it.
    Vector2 ScreenCenter() const;
    /// Its rectangle on the reference canvas (top-left origin, y down).
    Rect CanvasRect() const;
    /// Places and sizes it so that its rectangle on the reference canvas is `canvasRect`. Logs an
    /// error and does nothing when the widget is not below a canvas.
    void SetCanvasRect(const Rect& canvasRect);
};

enum class TextAlignment { Left, Center, Right };

class Text final : public Widget {
public:
    Text() { raycastTarget = false; }  // labels do not swallow taps meant for what lies below

    std::string text;
    int fontSize = 14;  // canvas units
    Color color = Color::Black();
    TextAlignment alignment = TextAlignment::Center;
    bool bold = true;
};

class Image final : public Widget {
public:
    Color color = Color::White();
    std::string sprite;  // name of the picture; empty draws a plain rectangle of `color`
};

}  // namespace Engine
