#include "game/CharacterRange.h"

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
    Engine::ParticleEffect* effect =
        hitFx[static_cast<std::size_t>(Engine::Random::Range(0, static_cast<int>(hitFx.size())))];
    if (!effect)
        return;
    effect->GetGameObject().SetActive(true);
    effect->Play();
}

}  // namespace ArmyBattle
