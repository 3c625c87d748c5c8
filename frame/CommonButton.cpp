#include "frame/CommonButton.h"

#include <utility>

#include "frame/EventController.h"
#include "frame/EventParam.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace Qarn {

Engine::Button* CommonButton::button() {
    if (!m_Button)
        m_Button = GetGameObject().GetComponent<Engine::Button>();
    return m_Button.Get();
}

void CommonButton::SetEvent(std::string eventName) {
    m_EventName = std::move(eventName);
    Engine::Button* target = button();
    if (target == nullptr) {
        Engine::Log::Warning("CommonButton on '" + Name() + "' has no Button to listen to");
        return;
    }
    target->onClick.RemoveAllListeners();
    // The listener may outlive this component (the button stays): it checks that it is still there.
    Engine::Ref<CommonButton> self(this);
    target->onClick.AddListener([self] {
        if (CommonButton* owner = self.Get())
            EventController::RaiseEvent(owner->m_EventName, EventParam{});
    });
}

}  // namespace Qarn
