/*
 * Renders the game's sound effects into the audio output's mixer when the component wakes, then
 * plays them by id. Awake fills the bank, and Start hooks sounds onto the game controller's
 * buttons. Other code goes through the free functions at the end, which look the component up in
 * the controller registry. Every request ends in the private three-argument Play, which logs the
 * timing cues and then hands the voice to the mixer. The on/off choice is kept in PlayerPrefs and
 * applied by muting the mixer, so requests still run while the sound is off.
 */
#include "game/GameSound.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "frame/Controllers.h"
#include "game/EffectCoin.h"
#include "game/GameController.h"
#include "platform/audio/Audio.h"
#include "platform/core/Log.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/world/Button.h"
#include "platform/world/Widget.h"

namespace ArmyBattle {

namespace {
// How fast a sound fades with its distance from the screen's centre (in half screen heights), and how
// far to the side the screen's edge pans it.
constexpr float kDistanceFade = 1.5f;
constexpr float kEdgePan = 0.8f;
}  // namespace

// Both offsets are divided by half the height, so distance counts the same sideways and
// vertically, while pan uses half the width. On a 1080 x 1920 screen, a sound at (1080, 960) has
// dx = 540 / 960 = 0.5625 and a squared distance of about 0.316, giving a gain of 1 / 1.475, about
// 0.68, and a pan of 0.8. The floor of 1 keeps a zero-sized screen from dividing by zero.
Engine::VoiceParams PlacedVoice(Engine::Vector2 screenPosition, Engine::Vector2 screenSize) {
    const float halfWidth = std::max(1.0f, screenSize.x * 0.5f);
    const float halfHeight = std::max(1.0f, screenSize.y * 0.5f);
    const float dx = (screenPosition.x - halfWidth) / halfHeight;
    const float dy = (screenPosition.y - halfHeight) / halfHeight;
    const float distanceSquared = dx * dx + dy * dy;
    return {.gain = 1.0f / (1.0f + kDistanceFade * distanceSquared),
            .pan = std::clamp((screenPosition.x - halfWidth) / halfWidth, -1.0f, 1.0f) * kEdgePan};
}

SoundBank MakeSoundBank(Engine::Mixer& mixer) {
    SoundBank bank;
    // The enum value is the index into ids, so the effects must run from 0 to kSoundEffectCount -
    // 1 without gaps.
    for (int i = 0; i < kSoundEffectCount; ++i) {
        const auto effect = static_cast<SoundEffect>(i);
        bank.ids[i] =
            mixer.Add(Engine::RenderSound(EffectRecipe(effect), mixer.SampleRate()), EffectLimits(effect));
    }
    // The rating's stop shares one set of limits: each word is its own sound, so each is capped alone,
    // and only one is ever played per press.
    for (int rating = 0; rating < kRatingCount; ++rating)
        bank.meterStops[rating] =
            mixer.Add(Engine::RenderSound(EffectRecipe(SoundEffect::MeterStop, rating), mixer.SampleRate()),
                      EffectLimits(SoundEffect::MeterStop));
    bank.ids[static_cast<int>(SoundEffect::MeterStop)] = bank.meterStops[0];
    return bank;
}

// ---- the component ------------------------------------------------------------------------------------

void GameSound::Awake() {
    Qarn::Controllers::Add(this);
    // With nothing saved yet, the default of 1 starts the game with sound on.
    m_On = Engine::PlayerPrefs::GetInt(SOUND_ON_KEY, 1) != 0;
    if (Engine::Mixer* output = Engine::Audio::Output()) {
        const auto started = std::chrono::steady_clock::now();
        output->Clear();
        m_Bank = MakeSoundBank(*output);
        m_MakeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        m_Mixer = output;
        m_Mixer->SetMuted(!m_On);
        Engine::Log::Info(
            fmt::format("Sound: {} effects made in {:.1f} ms", output->SoundCount(), m_MakeSeconds * 1000.0));
    }
    if (buttonSound)
        buttonSound->onClick.AddListener([this] { SetSoundOn(!m_On); });
    // Runs even when there is no audio output, so the icon still matches the saved choice.
    ShowSwitch();
}

// The game controller wires its own buttons when it wakes; these listeners come after its own, so the
// FIGHT press already has its rating word.
void GameSound::Start() {
    if (!gameController)
        return;
    GameController& game = *gameController;
    game.buttonBuy->onClick.AddListener([this] { Play(SoundEffect::Buy); });
    game.buttonFight->onClick.AddListener([this, &game] {
        m_HitHeard = false;
        Cue("fight");
        Play(SoundEffect::Fight);
        // The rating is recovered from the label: the position of its text in handStrengthText is
        // the index into meterStops. A text that is not in the list plays no stop sound.
        const auto& words = GameController::handStrengthText;
        const auto word = std::find(words.begin(), words.end(), game.effectStrengthBar->labelText->text);
        if (word != words.end())
            Play(SoundEffect::MeterStop, static_cast<int>(word - words.begin()));
    });
    for (Engine::Button* button :
         {game.buttonReplayFight, game.buttonShowAdsX3, game.buttonShowAdsBuyUnit, game.gameOverButonNext})
        button->onClick.AddListener([this] { Play(SoundEffect::Tap); });
}

// The mixer is unmuted before the tap is played, so switching the sound on can be heard at once.
void GameSound::SetSoundOn(bool on) {
    m_On = on;
    Engine::PlayerPrefs::SetInt(SOUND_ON_KEY, on ? 1 : 0);
    Engine::PlayerPrefs::Save();
    if (m_Mixer)
        m_Mixer->SetMuted(!on);
    ShowSwitch();
    Play(SoundEffect::Tap);
}

void GameSound::ShowSwitch() {
    if (iconSound)
        iconSound->sprite = m_On ? "speaker" : "speaker_off";
}

void GameSound::Cue(std::string_view name) {
    Engine::Log::Info(fmt::format("Sound cue {} at {:.3f} s", name, Engine::Time::RealtimeSinceStartup()));
}

void GameSound::Play(SoundEffect effect, int rating) {
    Play(effect, rating, {});
}

// Takes pixels of the current screen; z is ignored.
void GameSound::PlayAt(SoundEffect effect, Engine::Vector3 screenPosition) {
    Play(effect, 0,
         PlacedVoice({screenPosition.x, screenPosition.y}, {static_cast<float>(Engine::Screen::Width()),
                                                            static_cast<float>(Engine::Screen::Height())}));
}

void GameSound::Play(SoundEffect effect, int rating, Engine::VoiceParams params) {
    // Logged once per fight, because the FIGHT press resets the flag. The cues come before the
    // mixer check, so they are logged without audio too.
    if ((effect == SoundEffect::SwordHit || effect == SoundEffect::BigHit) && !m_HitHeard) {
        m_HitHeard = true;
        Cue("first_hit");
    }
    if (effect == SoundEffect::WinFanfare || effect == SoundEffect::Loss)
        Cue("game_over");
    // The bank's ids belong to the mixer that issued them, so nothing plays once the output is
    // gone or replaced.
    if (!m_Mixer || Engine::Audio::Output() != m_Mixer)
        return;
    // Only MeterStop uses the rating, and one out of range falls to the nearest word.
    Engine::SoundId id = effect == SoundEffect::MeterStop
                             ? m_Bank.meterStops[std::clamp(rating, 0, kRatingCount - 1)]
                             : m_Bank.ids[static_cast<int>(effect)];
    m_Mixer->Play(id, params);
}

// Does nothing while no GameSound is registered, so callers need no check.
void PlaySound(SoundEffect effect, int rating) {
    if (GameSound* sound = Qarn::Controllers::Get<GameSound>())
        sound->Play(effect, rating);
}

void PlaySoundAt(SoundEffect effect, Engine::Vector3 screenPosition) {
    if (GameSound* sound = Qarn::Controllers::Get<GameSound>())
        sound->PlayAt(effect, screenPosition);
}

}  // namespace ArmyBattle
