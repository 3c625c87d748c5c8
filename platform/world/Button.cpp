/*
 * Keeps the click listeners in the order they were added, runs them on a click with each one's
 * exceptions contained, and picks the button's colour from its state.
 */
#include "platform/world/Button.h"

#include <exception>
#include <string>

#include "platform/core/Log.h"

namespace Engine {

ClickEvent::ListenerId ClickEvent::AddListener(Listener listener) {
    if (!listener)
        return 0;
    // Ids start at 1 and only count up, so 0 can stand for "not added" and a removed listener's id
    // does not come back to name another.
    ListenerId id = m_NextId++;
    m_Listeners.push_back({id, std::move(listener)});
    return id;
}

bool ClickEvent::RemoveListener(ListenerId id) {
    return std::erase_if(m_Listeners, [id](const Entry& entry) { return entry.id == id; }) > 0;
}

void ClickEvent::RemoveAllListeners() {
    m_Listeners.clear();
}

void ClickEvent::Invoke() {
    std::vector<Entry> listeners = m_Listeners;  // listeners may change the list while they run
    for (Entry& entry : listeners) {
        try {
            entry.call();
        } catch (const std::exception& e) {
            Log::Exception(std::string("Button click listener: ") + e.what());
        } catch (...) {
            Log::Exception("Button click listener: unknown exception");
        }
    }
}

Color Button::CurrentColor() const {
    // Not interactable wins over pressed, so a button switched off while held shows disabledColor
    // at once.
    if (!interactable)
        return disabledColor;
    return m_Pressed ? pressedColor : normalColor;
}

}  // namespace Engine
