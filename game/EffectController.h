#pragma once
// Shows a rising coin popup above every enemy that dies. Each popup is a copy of one template that
// destroys itself when its rise ends; when popups were placed in the scene in advance, the first of
// them is restarted at every kill instead.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Template.h"

namespace ArmyBattle {

class EffectCoin;

class EffectController final : public Engine::Component {
public:
    Engine::Template coinPopupTemplate;             // set in the scene; its root carries an EffectCoin
    std::vector<EffectCoin*> effectCoinList;        // placed in the scene in advance; usually empty
    std::vector<EffectCoin*> effectCoinListActive;  // started and not yet finished

    /// Pops a coin at `position` + (0, 100, 0), `position` being a screen position (pixels from the
    /// bottom-left corner), as the dead enemy's screenPosition gives it.
    void StartEffectCoin(Engine::Vector3 position);
};

}  // namespace ArmyBattle
