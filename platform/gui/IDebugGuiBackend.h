#pragma once
// What draws the debug GUI: the recording backend of the headless host, or the desktop's Dear ImGui
// backend. Gui (Gui.h) calls it with every rectangle already placed on the screen; a backend draws each
// control exactly at `call.screenRect`, clipped to `call.clipRect`, and reports the user's input back.

#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/gui/GuiCall.h"

namespace Engine {

class IDebugGuiBackend {
public:
    virtual ~IDebugGuiBackend() = default;

    /// A new frame of GUI calls starts (once per frame, before the components' OnGUI).
    virtual void BeginFrame(Vector2 screenSize) = 0;
    /// The frame's calls are complete (the desktop host renders here).
    virtual void EndFrame() = 0;
    /// Size in pixels of `text` drawn in `style` (one line).
    virtual Vector2 MeasureText(const GuiStyle& style, std::string_view text) = 0;

    /// True in the frame in which the user pressed the button.
    virtual bool Button(const GuiCall& call) = 0;
    /// The field's text after this frame's editing (`call.text` when untouched).
    virtual std::string TextField(const GuiCall& call) = 0;
    virtual void Label(const GuiCall& call) = 0;
    virtual void Box(const GuiCall& call) = 0;
    virtual void DrawTexture(const GuiCall& call) = 0;
    /// The scroll position after this frame's scrolling (`call.scrollPosition` when untouched).
    virtual Vector2 BeginScrollView(const GuiCall& call) = 0;
    virtual void EndScrollView(const GuiCall& call) = 0;
    /// The window's rectangle after this frame's dragging (`call.rect` when untouched).
    virtual Rect BeginWindow(const GuiCall& call) = 0;
    virtual void EndWindow(const GuiCall& call) = 0;
};

}  // namespace Engine
