#pragma once
// Applies the user's group of the first configured A/B test before the first frame: the strength
// meter's speed and the interstitial interval (30 s for group 0, 60 s otherwise), and adds a drop-down
// entry for the test to the cheat panel.

#include <cstdint>

#include "platform/core/Component.h"

namespace Qarn {
class ServicesController;
}

namespace ArmyBattle {

class GameController;

class ABTestController final : public Engine::Component {
public:
    /// The meter's speed while an A/B test is configured, whatever the group.
    static constexpr float kBarSpeed = 12.5f;
    /// The interstitial interval of group 0, and of every other group.
    static constexpr float kDelayGroupZero = 30;
    static constexpr float kDelayOtherGroups = 60;

    Qarn::ServicesController* servicesController = nullptr;  // found before the first frame
    GameController* gameController = nullptr;                // found before the first frame

protected:
    void Start() override;
};

}  // namespace ArmyBattle
