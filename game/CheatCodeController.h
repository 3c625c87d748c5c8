#pragma once
// The game's entries in the developer cheat panel: a reset of all stored data, tuning inputs (damage,
// coins, soldiers, level, interstitial interval, meter speed) and two toggles (ads, army counts).
// Registered once, when created; afterwards only the panel calls back. The panel must already be
// published by the developer module holder, which is created first.

#include "platform/core/Component.h"

namespace Qarn {
class ServicesController;
}

namespace ArmyBattle {

class GameController;

class CheatCodeController final : public Engine::Component {
public:
    GameController* m_GameController = nullptr;                // found when created
    Qarn::ServicesController* m_ServicesController = nullptr;  // found when created

protected:
    void Awake() override;
};

}  // namespace ArmyBattle
