#pragma once
// A pressable widget. A pointer press and release both inside it, while it is interactable, its object
// active and the UI event system on, click it: every listener runs once, in the order added.

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/world/Widget.h"

namespace Engine {

/// Listeners of one button's clicks.
class ClickEvent {
public:
    using Listener = std::function<void()>;
    using ListenerId = std::uint64_t;

    /// Adds a listener (an empty one is ignored and gets id 0). The id removes it again.
    ListenerId AddListener(Listener listener);
    /// False when no listener has that id.
    bool RemoveListener(ListenerId id);
    void RemoveAllListeners();
    std::size_t ListenerCount() const { return m_Listeners.size(); }
    /// Calls every listener. Listeners added or removed meanwhile take effect from the next click; one
    /// that throws is logged and the others still run.
    void Invoke();

private:
    struct Entry {
        ListenerId id;
        Listener call;
    };
    std::vector<Entry> m_Listeners;
    ListenerId m_NextId = 1;
};

class Button final : public Widget {
public:
    ClickEvent onClick;
    /// A button that is not interactable is drawn greyed and ignores pointers (they still do not reach
    /// what lies below it).
    bool interactable = true;

    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    /// True while a pointer that went down on it is held.
    bool IsPressed() const { return m_Pressed; }
    /// The colour for its current state.
    Color CurrentColor() const;

private:
    friend class EventSystem;
    bool m_Pressed = false;
};

}  // namespace Engine
