#pragma once
// A particle effect as plain data for the renderer: what to draw, its colour, and where its playback
// stands. Showing its object (activating it) starts it from the beginning when `playOnAwake`, hiding
// it stops it. Playback time advances with game time just before drawing, while the effect plays and
// its object is active; a looping effect wraps, any other stops at its duration.

#include <string>

#include "platform/core/Component.h"
#include "platform/core/World.h"
#include "platform/world/Color.h"

namespace Engine {

class ParticleEffect final : public Component {
public:
    std::string effect;  // what the renderer draws ("confetti", "hit", "coin", ...)
    Color color = Color::White();
    float duration = 1.0f;  // seconds
    bool loop = false;
    bool playOnAwake = true;

    /// Starts from time 0, unless already playing (then it goes on).
    void Play();
    /// Stops emitting; the time goes back to 0 for the next Play.
    void Stop();
    bool IsPlaying() const { return m_Playing; }
    /// Seconds since the effect started.
    float Time() const { return m_Time; }
    /// Moves the playback to `seconds` (0 restarts it); clamped to [0, duration].
    void SetTime(float seconds);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    friend class EffectSystem;
    float m_Time = 0;
    int m_SystemIndex = -1;  // position in the effect system's list, -1 when not in it
    bool m_Playing = false;
    bool m_WasShown = false;  // active at the last advance, to notice showing and hiding
};

/// Advances every effect of a world before drawing.
class EffectSystem final : public WorldSystem {
public:
    explicit EffectSystem(World& world) : m_World(world) {}
    void Draw() override;
    std::size_t EffectCount() const { return m_Effects.size(); }

private:
    friend class ParticleEffect;
    World& m_World;
    std::vector<ParticleEffect*> m_Effects;
};

}  // namespace Engine
