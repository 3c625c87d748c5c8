#pragma once
// The win celebration: from the particle effects placed beneath it, launches one burst every
// delayEachConfetti seconds at a random spot of a rectangle and in a random size, recycles each burst
// three seconds later, and keeps going until isShowingConfetti is set false. Game time.

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Task.h"

namespace Engine {
class ParticleEffect;
}

namespace ArmyBattle {

class Confetti final : public Engine::Component {
public:
    Engine::Vector2 maxPosition{0, 0};  // set in the scene: half-width and half-height of the spawn area
    std::vector<Engine::ParticleEffect*> confettiList;         // ready to launch, in order
    std::vector<Engine::ParticleEffect*> confettiListRunning;  // launched, not yet recycled
    float delayEachConfetti = 0.2f;
    bool isShowingConfetti = false;  // launches continue while true

    /// Begins a celebration from a clean state.
    void StartEffect();
    /// Stops launching; running bursts finish and are recycled.
    void StopEffectNormally();
    /// Stops launching and hides every burst at once.
    void StopEffectImmediately();
    void StopEffect(bool stopImmediately);
    /// Returns every running burst to the queue and hides every burst.
    void ResetAll();

protected:
    void Awake() override;

private:
    Engine::Task Launch(float delay);
    Engine::Task Recycle(Engine::ParticleEffect* effect, float delay);
};

}  // namespace ArmyBattle
