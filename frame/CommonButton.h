#pragma once
// A button that raises a named event on the bus (EventController::RaiseEvent, with an empty
// EventParam) on every click. Put it on an object that has an Engine::Button.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/world/Button.h"

namespace Qarn {

class CommonButton final : public Engine::Component {
public:
    /// The Button of this object, fetched on first use and kept; none when the object has none.
    Engine::Button* button();
    /// Raises `eventName` on every click from now on: stores the name, removes every click listener the
    /// button was given at run time (an earlier SetEvent's too) and adds one that raises it. Logs a
    /// warning and only stores the name when the object has no Button.
    void SetEvent(std::string eventName);
    /// The event raised on a click; empty until SetEvent.
    const std::string& EventName() const { return m_EventName; }

private:
    Engine::Ref<Engine::Button> m_Button;
    std::string m_EventName;
};

}  // namespace Qarn
