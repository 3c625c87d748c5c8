/*
 * Lets BaseCharacter do the fighting, passing true to FightStep on each update.
 */
#include "game/CharacterMelee.h"

namespace ArmyBattle {

void CharacterMelee::StartFight(float barPercentage, float multiplier) {
    BaseCharacter::StartFight(barPercentage, multiplier);
}

void CharacterMelee::Update() {
    FightStep(true);
}

}  // namespace ArmyBattle
