#pragma once
// The unit the game spawns for both armies. A big melee unit hits every touching enemy each frame.

#include "game/BaseCharacter.h"

namespace ArmyBattle {

class CharacterMelee final : public BaseCharacter {
public:
    void StartFight(float barPercentage, float damageMultiplier) override;

    void Update() override;
};

}  // namespace ArmyBattle
