#pragma once
// The economy's tuning values, set in the scene from the tuning asset (GameTuning.h).

#include <cstdint>

#include "platform/core/Component.h"

namespace ArmyBattle {

class ValueConfig final : public Engine::Component {
public:
    std::int32_t StartGold = 0;         // coins given to a player whose record never held coins
    std::int32_t KillGold = 0;          // coins added to the level's purse per killed enemy
    std::int32_t StartNumberAlly = 0;   // soldiers of a new player; also the base of the price formula
    std::int32_t StartNumberEnemy = 0;  // enemies at zero-based level 0
    std::int32_t EnemyEachLevel = 0;    // enemies added per level
};

}  // namespace ArmyBattle
