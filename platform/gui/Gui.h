#pragma once
// The immediate-mode debug GUI that components call from OnGUI. Every call draws one control at the
// rectangle given, in GUI coordinates: top-left origin, y downward, screen pixels, relative to the
// enclosing scroll view's content or window. Calls go to the current backend; with none installed they
// draw nothing, buttons report no press and text fields keep their text. Main thread only.
//
//   void OnGUI() override {
//       if (Engine::Gui::Button({20, 20, 200, 80}, "Close")) Close();
//       m_Name = Engine::Gui::TextField({20, 120, 400, 80}, m_Name);
//   }

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "platform/gui/IDebugGuiBackend.h"

namespace Engine {

class Gui {
public:
    // ---- backend and frame ---------------------------------------------------------------------
    /// Makes `backend` the current one (none: the null backend). Not owned.
    static void SetBackend(IDebugGuiBackend* backend);
    static IDebugGuiBackend* Backend();
    /// Starts a frame of GUI calls: closes a frame still open, resets the scroll view and window stack.
    /// GuiSystem calls it in the world's draw phase.
    static void BeginFrame(Vector2 screenSize);
    /// Ends the frame (no-op when none is open); a host that renders calls it after the world's step.
    static void EndFrame();

    // ---- state ---------------------------------------------------------------------------------
    /// The skin whose styles the calls use when given none; changes last for the run.
    static GuiSkin& Skin();
    /// Tint of every control's background, until changed again.
    static GuiColor BackgroundColor();
    static void SetBackgroundColor(GuiColor color);
    /// The size of `text` in `style`, as the backend will draw it (a fixed metric without a backend).
    static Vector2 CalcSize(const GuiStyle& style, std::string_view text);

    // ---- controls (a null style means the skin's style for the control) ------------------------
    /// True in the frame the user pressed it.
    static bool Button(Rect rect, std::string_view text, const GuiStyle* style = nullptr);
    /// Returns the field's text after this frame's editing.
    static std::string TextField(Rect rect, std::string_view text, const GuiStyle* style = nullptr);
    static void Label(Rect rect, std::string_view text, const GuiStyle* style = nullptr);
    static void Box(Rect rect, std::string_view text, const GuiStyle* style = nullptr);
    /// Draws `texture` stretched over `rect`; the texture must outlive the frame.
    static void DrawTexture(Rect rect, const GuiTexture& texture);

    /// Opens a scrolled area showing `viewRect` (the content, caller's coordinates) through `position`;
    /// content point (viewRect.x, viewRect.y) shows at position's corner when scrolled to (0, 0).
    /// Returns the new scroll position, clamped to the content. Pair with EndScrollView.
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect);
    static void EndScrollView();
    /// Draws window `id` at `rect` in screen coordinates (whatever scroll view is open), above the
    /// controls drawn so far, and runs `draw(id)` for its content, placed relative to the window.
    /// Returns the window's rectangle after this frame (moved when the user dragged it).
    static Rect Window(int id, Rect rect, const std::function<void(int)>& draw, std::string_view title,
                       const GuiStyle* style = nullptr);
};

/// Joins the debug GUI to a world's frame: a frame of GUI calls begins in the draw phase, right before
/// the components' OnGUI. Created by `world.GetSystem<GuiSystem>()`; backends do that when installed.
class GuiSystem : public WorldSystem {
public:
    explicit GuiSystem(World& world) : m_World(world) {}
    void Draw() override;

private:
    World& m_World;
};

}  // namespace Engine
