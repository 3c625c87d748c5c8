#pragma once
// The desktop's debug GUI: draws every Gui call with Dear ImGui at exactly the rectangle Gui placed it
// at (window pixels, top-left origin), and reports presses, typing, scrolling and window drags back.
//
// ImGui supplies the font atlas (DejaVu at a handful of sizes), the behaviour of buttons and text
// fields, and the z-order and dragging of windows; the look of each control is drawn here, so that a
// control fills its rectangle and no more. Controls on the screen itself share one transparent,
// undecorated ImGui window kept at the back; each Gui window is an ImGui window of its own above it.
// Scroll views scroll with the wheel and by dragging their content.
//
// Frame: Gui::BeginFrame (the world's draw phase) -> the components' OnGUI calls -> Gui::EndFrame
// (the host, after the world's step) -> RenderDrawData (the host, after the scene).

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/gui/IDebugGuiBackend.h"

struct ImFont;

namespace Engine {

class ImGuiBackend final : public IDebugGuiBackend {
public:
    /// Creates the ImGui context for `window`, drawing with `renderer` (neither owned), with fonts from
    /// `fontDir`; installs itself as the Gui backend and joins `world`'s draw phase. One at a time.
    ImGuiBackend(World& world, SDL_Window* window, SDL_Renderer* renderer, const std::string& fontDir);
    ~ImGuiBackend() override;
    ImGuiBackend(const ImGuiBackend&) = delete;
    ImGuiBackend& operator=(const ImGuiBackend&) = delete;

    /// Feeds one SDL event to ImGui (mouse, wheel, keys, text).
    void ProcessEvent(const SDL_Event& event);
    /// True when a press at `point` (window pixels, top-left origin) belongs to the debug GUI: it lies on
    /// a control or window drawn last frame, or a control is being used. The game does not get it then.
    bool CapturesPointer(Vector2 point) const;
    /// Draws the last finished frame's controls over whatever the renderer holds.
    void RenderDrawData();

    // ---- IDebugGuiBackend ----------------------------------------------------------------------
    void BeginFrame(Vector2 screenSize) override;
    void EndFrame() override;
    Vector2 MeasureText(const GuiStyle& style, std::string_view text) override;
    bool Button(const GuiCall& call) override;
    std::string TextField(const GuiCall& call) override;
    void Label(const GuiCall& call) override;
    void Box(const GuiCall& call) override;
    void DrawTexture(const GuiCall& call) override;
    Vector2 BeginScrollView(const GuiCall& call) override;
    void EndScrollView(const GuiCall& call) override;
    Rect BeginWindow(const GuiCall& call) override;
    void EndWindow(const GuiCall& call) override;

private:
    struct Drag {
        Rect view;  // the scroll view being dragged, as last drawn
        Vector2 startMouse{0, 0};
        Vector2 startScroll{0, 0};
        bool moving = false;
    };

    void EnsureScreenWindow();
    /// The atlas font nearest to `pixels` and the pixel size to draw it at.
    ImFont* FontFor(const GuiStyle& style, float& pixels) const;
    float DefaultFontPixels() const;
    unsigned Id(const GuiCall& call);
    void DrawBackground(const GuiCall& call, bool hovered, bool active);
    /// How a text meets a box narrower than itself: it runs over, wraps onto more lines, or shrinks.
    enum class TextFit { Overflow, Wrap, Shrink };
    void DrawText(const GuiCall& call, const Rect& box, TextFit fit);
    void AddInteractive(const GuiCall& call);
    SDL_Texture* TextureOf(const GuiTexture& texture);

    World& m_World;
    SDL_Window* m_Window;
    SDL_Renderer* m_Renderer;
    SDL_Texture* m_FontTexture = nullptr;
    std::vector<ImFont*> m_Fonts;  // smallest first
    std::map<const GuiTexture*, SDL_Texture*> m_Textures;
    std::map<std::string, int> m_IdUses;  // this frame's uses of each id text, to tell repeats apart
    std::vector<Rect> m_Interactive;      // this frame's controls and windows
    std::vector<Rect> m_LastInteractive;  // the last finished frame's
    Vector2 m_ScreenSize{0, 0};
    Vector2 m_Mouse{0, 0};  // window units, from the last mouse event
    bool m_MouseKnown = false;
    Drag m_Drag;
    bool m_FrameOpen = false;
    bool m_ScreenWindowOpen = false;
    bool m_HasDrawData = false;
};

}  // namespace Engine
