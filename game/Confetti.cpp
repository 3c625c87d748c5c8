/*
 * Shows a stream of particle bursts drawn from a fixed pool of child effects. Launch moves the
 * front effect from confettiList to confettiListRunning, starts its Recycle, and then starts the
 * next Launch, so the stream keeps itself going. Clearing isShowingConfetti ends that chain when
 * the next Launch wakes, while pending recycles still finish.
 */
#include "game/Confetti.h"

#include <algorithm>

#include "game/GameSound.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/world/ParticleEffect.h"

namespace ArmyBattle {

namespace {
// At the default spacing of 0.2 seconds, about 15 bursts overlap (3 / 0.2), so a smaller pool
// leaves some launches without an effect.
constexpr float kRecycleSeconds = 3;
}  // namespace

void Confetti::Awake() {
    for (Engine::Transform* child : GetTransform().Children()) {
        auto* effect = child->GetGameObject().GetComponent<Engine::ParticleEffect>();
        if (!effect)
            continue;
        confettiList.push_back(effect);
        child->GetGameObject().SetActive(false);
    }
}

void Confetti::StartEffect() {
    ResetAll();
    isShowingConfetti = true;
    StartTask(Launch(0));
}

void Confetti::StopEffectNormally() {
    isShowingConfetti = false;
}

void Confetti::StopEffectImmediately() {
    StopEffect(true);
}

void Confetti::StopEffect(bool stopImmediately) {
    isShowingConfetti = false;
    if (!stopImmediately)
        return;
    StopAllTasks();
    ResetAll();
}

void Confetti::ResetAll() {
    // Running effects rejoin the queue first, so the hiding loop below reaches them too.
    for (Engine::ParticleEffect* effect : confettiListRunning)
        confettiList.push_back(effect);
    for (Engine::ParticleEffect* effect : confettiList)
        effect->GetGameObject().SetActive(false);
    confettiListRunning.clear();
}

Engine::Task Confetti::Launch(float delay) {
    co_await Engine::WaitForSeconds(delay);
    // Checked after the wait, so a stop during the delay prevents this launch as well as later
    // ones.
    if (!isShowingConfetti)
        co_return;
    if (!confettiList.empty()) {
        Engine::ParticleEffect* effect = confettiList.front();
        confettiList.erase(confettiList.begin());
        confettiListRunning.push_back(effect);
        Engine::Transform& transform = effect->GetTransform();
        effect->GetGameObject().SetActive(true);
        float scale = Engine::Random::Range(0.5f, 1.5f);
        transform.SetLocalScale({scale, scale, scale});
        float x = Engine::Random::Range(-maxPosition.x, maxPosition.x);
        float y = Engine::Random::Range(-maxPosition.y, maxPosition.y);
        transform.SetLocalPosition({x, y, 0});
        effect->SetTime(0);
        PlaySound(SoundEffect::Confetti);
        StartTask(Recycle(effect, kRecycleSeconds));
    }
    // Runs even when the pool was empty, so the stream resumes once an effect is recycled.
    StartTask(Launch(delayEachConfetti));
}

Engine::Task Confetti::Recycle(Engine::ParticleEffect* effect, float delay) {
    co_await Engine::WaitForSeconds(delay);
    // A reset since the launch already took the burst back; recycling it again would queue it twice.
    auto it = std::find(confettiListRunning.begin(), confettiListRunning.end(), effect);
    if (it == confettiListRunning.end())
        co_return;
    effect->GetGameObject().SetActive(false);
    confettiList.push_back(effect);
    confettiListRunning.erase(it);
}

}  // namespace ArmyBattle
