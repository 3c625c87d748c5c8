#pragma once
// The headless host's debug GUI: records every call of a frame with its rectangles and plays back the
// input a test asks for. Input is aimed at what the last frame drew and lands in the next frame: the
// control at that spot (same kind, same screen rectangle) reports the press, the typing or the scroll.
//
//   Engine::HeadlessHost host;
//   Engine::RecordingGuiBackend gui(host.GetWorld());
//   host.Frame();                       // OnGUI draws; gui.Calls() holds the frame
//   gui.PressButton("Close");           // lands in the next frame
//   host.Frame();

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/World.h"
#include "platform/gui/IDebugGuiBackend.h"

namespace Engine {

class RecordingGuiBackend final : public IDebugGuiBackend {
public:
    /// Installs itself as the current backend and joins `world`'s draw phase; uninstalls when destroyed.
    explicit RecordingGuiBackend(World& world);
    ~RecordingGuiBackend() override;
    RecordingGuiBackend(const RecordingGuiBackend&) = delete;
    RecordingGuiBackend& operator=(const RecordingGuiBackend&) = delete;

    /// Every call of the last frame drawn, in call order.
    const std::vector<GuiCall>& Calls() const { return m_Calls; }
    /// The calls of `kind` in the last frame, in call order; pointers valid until the next frame.
    std::vector<const GuiCall*> CallsOf(GuiCallKind kind) const;
    /// The first call of `kind` with exactly `text` in the last frame, or nullptr.
    const GuiCall* Find(GuiCallKind kind, std::string_view text) const;

    // ---- input for the next frame (GUI coordinates: top-left origin, y downward) ---------------
    /// Releases the pointer at `point`: the topmost visible button or text field drawn there (windows
    /// above the screen, later calls above earlier ones) is pressed or focused. False when none is there.
    bool ReleasePointerAt(Vector2 point);
    /// Presses the first button of the last frame captioned `caption`. False when there is none.
    bool PressButton(std::string_view caption);
    /// Types `text` at the end of the topmost text field at `point`. False when none is there.
    bool TypeText(Vector2 point, std::string_view text);
    /// Scrolls the innermost visible scroll view at `point` by `delta` pixels. False when none is there.
    bool ScrollAt(Vector2 point, Vector2 delta);

    // ---- IDebugGuiBackend ----------------------------------------------------------------------
    void BeginFrame(Vector2 screenSize) override;
    void EndFrame() override {}
    /// Half an em per character and a line 1.25 em high (16 px text when the style gives no size).
    Vector2 MeasureText(const GuiStyle& style, std::string_view text) override;
    bool Button(const GuiCall& call) override;
    std::string TextField(const GuiCall& call) override;
    void Label(const GuiCall& call) override { m_Calls.push_back(call); }
    void Box(const GuiCall& call) override { m_Calls.push_back(call); }
    void DrawTexture(const GuiCall& call) override { m_Calls.push_back(call); }
    Vector2 BeginScrollView(const GuiCall& call) override;
    void EndScrollView(const GuiCall& call) override { m_Calls.push_back(call); }
    Rect BeginWindow(const GuiCall& call) override;
    void EndWindow(const GuiCall& call) override { m_Calls.push_back(call); }

private:
    enum class ActionKind { Press, Type, Scroll };
    struct Action {
        ActionKind kind;
        GuiCallKind target;
        Rect screenRect;
        int occurrence;  // among the last frame's calls of that kind at that rectangle
        std::string text;
        Vector2 delta{0, 0};
    };

    const GuiCall* TopmostAt(Vector2 point, bool (*accepts)(const GuiCall&)) const;
    void Queue(ActionKind kind, const GuiCall& target, std::string text, Vector2 delta);
    /// Records `call` and hands back the action aimed at it in this frame, if any.
    const Action* Record(GuiCall& call);

    std::vector<GuiCall> m_Calls;
    std::vector<Action> m_Queued;  // asked for since the last frame began
    std::vector<Action> m_Active;  // landing in this frame
    std::vector<int> m_Occurrences;
};

}  // namespace Engine
