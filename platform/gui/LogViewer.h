#pragma once
// The log-viewer overlay: a window over the engine's in-memory log ring, newest message last, with
// buttons to clear the ring and to close the window. Hidden until Show; draws in OnGUI.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/gui/GuiStyle.h"

namespace Engine {

class LogViewer : public Component {
public:
    /// Id of the viewer's debug GUI window.
    static constexpr int kWindowId = 0x4C4F47;

    void Show() { m_Shown = true; }
    void Hide() { m_Shown = false; }
    bool IsShown() const { return m_Shown; }

    void OnGUI() override;

private:
    void DrawContent();

    bool m_Shown = false;
    Vector2 m_Scroll{0, 0};
    bool m_FollowNewest = true;
};

}  // namespace Engine
