#pragma once
// The game's sound: every effect made at start-up from a recipe (GameSoundRecipes.cpp), played through
// the host's audio output with limits that keep a mass battle clean, quieter and panned away from the
// screen's centre; and the speaker switch of the start screen, stored in the plain preference store
// under SOUND_ON_KEY (on by default; the player's record is not touched).
//
// Game code plays an effect with PlaySound / PlaySoundAt; both do nothing when the scene has no
// GameSound or the host has no audio output (the headless host, a machine without a device). The
// moments a played level is checked by (the FIGHT press, the fight's first hit, game over) are logged at
// info level as "Sound cue NAME at T s", T being the world's real time. Main thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/audio/Mixer.h"
#include "platform/audio/Synth.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace Engine {
class Button;
class Image;
}  // namespace Engine

namespace ArmyBattle {

class GameController;

enum class SoundEffect {
    Tap,
    Buy,
    Fight,
    MeterStop,  // one per rating word, higher for a better one
    SwordHit,
    BigHit,
    Death,
    Coin,
    PursePop,
    WinFanfare,
    Loss,
    Confetti,
    RewardX3,
};
inline constexpr int kSoundEffectCount = static_cast<int>(SoundEffect::RewardX3) + 1;
inline constexpr int kRatingCount = 5;

/// The recipe of an effect; `rating` (0..4, the rating word's index) pitches the meter's stop.
Engine::SoundRecipe EffectRecipe(SoundEffect effect, int rating = 0);
/// How often an effect may sound (voices, spacing, priority, level).
Engine::SoundLimits EffectLimits(SoundEffect effect);

/// The level and pan of a sound at `screenPosition` (pixels from the bottom left) on a screen of
/// `screenSize`: full and centred at the centre, quieter and further to its side towards the edges.
Engine::VoiceParams PlacedVoice(Engine::Vector2 screenPosition, Engine::Vector2 screenSize);

/// The effects, rendered and added to a mixer: the ids of each effect (every rating for the meter).
struct SoundBank {
    std::array<Engine::SoundId, kSoundEffectCount> ids{};
    std::array<Engine::SoundId, kRatingCount> meterStops{};
};
SoundBank MakeSoundBank(Engine::Mixer& mixer);

class GameSound final : public Engine::Component {
public:
    static constexpr const char* SOUND_ON_KEY = "Sound.On";

    // ---- set in the scene ------------------------------------------------------------------------
    GameController* gameController = nullptr;  // its buttons are heard
    Engine::Button* buttonSound = nullptr;     // the speaker switch
    Engine::Image* iconSound = nullptr;        // its picture: "speaker" or "speaker_off"

    /// Whether the switch is on (as stored).
    bool SoundOn() const { return m_On; }
    /// Turns the sound on or off, stores it and saves the store.
    void SetSoundOn(bool on);

    /// Plays an effect at the screen's centre; `rating` pitches the meter's stop.
    void Play(SoundEffect effect, int rating = 0);
    /// Plays an effect where `screenPosition` (pixels from the bottom left) lies.
    void PlayAt(SoundEffect effect, Engine::Vector3 screenPosition);

    /// The effects' ids in the output's mixer (all 0 without an audio output).
    const SoundBank& Bank() const { return m_Bank; }
    /// Seconds it took to make the effects at start-up (0 without an audio output).
    double MakeSeconds() const { return m_MakeSeconds; }

protected:
    void Awake() override;
    void Start() override;

private:
    void Play(SoundEffect effect, int rating, Engine::VoiceParams params);
    void Cue(std::string_view name);
    void ShowSwitch();

    SoundBank m_Bank;
    Engine::Mixer* m_Mixer = nullptr;  // the output the effects were added to; none plays nothing
    double m_MakeSeconds = 0;
    bool m_On = true;
    bool m_HitHeard = false;  // since the last FIGHT press
};

/// Plays through the scene's GameSound, if there is one.
void PlaySound(SoundEffect effect, int rating = 0);
void PlaySoundAt(SoundEffect effect, Engine::Vector3 screenPosition);

}  // namespace ArmyBattle
