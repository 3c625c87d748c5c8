/*
 * Shows the log ring in a screen-sized debug window with Close and Clear buttons, emitting labels
 * only for rows near the visible part. OnGUI opens the window and DrawContent fills it as the
 * window's callback. The scroll position and the follow flag persist between frames: the flag
 * places the list, then is worked out anew from the scroll that comes back.
 */
#include "platform/gui/LogViewer.h"

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/gui/Gui.h"

namespace Engine {

namespace {
GuiColor ColourOf(LogType type) {
    switch (type) {
        case LogType::Error:
        case LogType::Assert:
        case LogType::Exception:
            return GuiColor{1, 0.35f, 0.35f, 1};
        case LogType::Warning:
            return GuiColor{1, 0.85f, 0.3f, 1};
        case LogType::Log:
            break;
    }
    return GuiColor::White();
}
}  // namespace

void LogViewer::OnGUI() {
    if (!m_Shown)
        return;
    Rect area{0, 0, static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())};
    Gui::Window(
        kWindowId, area, [this](int) { DrawContent(); }, "Log");
}

void LogViewer::DrawContent() {
    const float width = static_cast<float>(Screen::Width());
    const float height = static_cast<float>(Screen::Height());
    // A screen 1920 wide gives 48 px text and 72 px rows; widths below 480 stay at 12 px.
    const int fontSize = std::max(12, Screen::Width() / 40);
    const float row = static_cast<float>(fontSize) * 1.5f;

    GuiStyle button = Gui::Skin().button;
    button.fontSize = fontSize;
    const float bar = row * 1.5f;
    // Hiding takes effect at the next OnGUI; the rest of this frame's content is still drawn.
    if (Gui::Button(Rect{10, 10, width * 0.25f, bar}, "Close", &button))
        m_Shown = false;
    if (Gui::Button(Rect{20 + width * 0.25f, 10, width * 0.25f, bar}, "Clear", &button))
        Log::ClearRing();

    const auto& ring = Log::Ring();
    const float top = bar + 20;
    Rect position{0, top, width, height - top};
    Rect content{0, 0, width - Gui::Skin().verticalScrollbar.fixedWidth,
                 std::max(position.height, row * static_cast<float>(ring.size()))};
    // Set before BeginScrollView, so the user's scrolling this frame starts from the end of the
    // list. The max above keeps the difference from going negative.
    if (m_FollowNewest)
        m_Scroll.y = content.height - position.height;
    Vector2 scroll = Gui::BeginScrollView(position, m_Scroll, content);
    // Scrolling up stops following new messages; scrolling back to the end resumes it.
    m_FollowNewest = scroll.y >= content.height - position.height - 0.5f;
    m_Scroll = scroll;

    GuiStyle label = Gui::Skin().label;
    label.fontSize = fontSize;
    const std::size_t first = static_cast<std::size_t>(std::max(0.0f, scroll.y / row));
    // The two extra rows cover those partly visible at the top and bottom, and the min keeps the
    // index inside the ring.
    const std::size_t last =
        std::min(ring.size(), first + static_cast<std::size_t>(position.height / row) + 2);
    for (std::size_t i = first; i < last; ++i) {
        const LogEntry& entry = ring[i];
        label.normal.textColor = ColourOf(entry.type);
        Gui::Label(Rect{10, row * static_cast<float>(i), content.width - 20, row},
                   fmt::format("{:.2f} [{}] {}", entry.realtime, LogTypeName(entry.type), entry.message),
                   &label);
    }
    Gui::EndScrollView();
}

}  // namespace Engine
