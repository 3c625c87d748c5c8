/*
 * Keeps a list of the world's effects and moves their playback clocks on once per draw. Awake and
 * OnDestroy keep that list current, while Draw compares each object's active state with the last
 * one it saw to start or stop playback.
 */
#include "platform/world/ParticleEffect.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"

namespace Engine {

void ParticleEffect::Awake() {
    GetWorld().GetSystem<EffectSystem>().m_Effects.push_back(this);
}

void ParticleEffect::OnDestroy() {
    if (auto* effects = GetWorld().FindSystem<EffectSystem>())
        std::erase(effects->m_Effects, this);
}

void ParticleEffect::Play() {
    if (m_Playing)
        return;
    m_Playing = true;
    m_Time = 0;
}

void ParticleEffect::Stop() {
    m_Playing = false;
    m_Time = 0;
}

void ParticleEffect::SetTime(float seconds) {
    m_Time = std::clamp(seconds, 0.0f, std::max(0.0f, duration));
}

void EffectSystem::Draw() {
    float deltaTime = m_World.GetClock().deltaTime;
    for (ParticleEffect* effect : m_Effects) {
        bool shown = effect->GetGameObject().ActiveInHierarchy();
        if (shown && !effect->m_WasShown && effect->playOnAwake) {
            // Play returns early while playing, so the flag is cleared first to force a restart
            // from 0.
            effect->m_Playing = false;
            effect->Play();
        } else if (!shown && effect->m_WasShown) {
            effect->Stop();
        }
        effect->m_WasShown = shown;
        if (!shown || !effect->m_Playing || !effect->Enabled())
            continue;
        effect->m_Time += deltaTime;
        if (effect->m_Time < effect->duration)
            continue;
        // One fmod covers several missed loops: with duration 1, a time of 2.3 becomes 0.3. A zero
        // duration would give NaN, so it stops instead.
        if (effect->loop && effect->duration > 0)
            effect->m_Time = std::fmod(effect->m_Time, effect->duration);
        else
            effect->Stop();
    }
}

}  // namespace Engine
