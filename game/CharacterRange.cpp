/*
 * Runs the base fight step with false and shows a hit effect half a second after it is scheduled,
 * picked at random from hitFx.
 */
#include "game/CharacterRange.h"

#include "frame/RandomUtils.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/world/ParticleEffect.h"

namespace ArmyBattle {

void CharacterRange::StartFight(float barPercentage, float multiplier) {
    BaseCharacter::StartFight(barPercentage, multiplier);
}

void CharacterRange::Update() {
    FightStep(false);
}

void CharacterRange::ScheduleHitFx() {
    Invoke("PlayHitFx", 0.5f, [this] { PlayHitFx(); });
}

void CharacterRange::PlayHitFx() {
    if (hitFx.empty())
        return;
    Engine::ParticleEffect* effect = RandomUtils::Sample(hitFx);
    if (!effect)
        return;
    // Switched on first, so that the effect plays on an active object.
    effect->GetGameObject().SetActive(true);
    effect->Play();
}

}  // namespace ArmyBattle
