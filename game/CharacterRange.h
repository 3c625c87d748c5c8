#pragma once
// A second unit kind with the same movement and a simpler attack: one random touching enemy per frame,
// big or not. The game does not spawn it. Its hit effect plays without being stopped first.

#include "game/BaseCharacter.h"

namespace ArmyBattle {

class CharacterRange final : public BaseCharacter {
public:
    void StartFight(float barPercentage, float damageMultiplier) override;
    void PlayHitFx();

    void Update() override;

protected:
    void ScheduleHitFx() override;
};

}  // namespace ArmyBattle
