// The mixer: voices with gain and pan, each sound's cap and spacing, the 16-voice limit with its
// priorities, the limiter, and the mute.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/audio/Mixer.h"

namespace {

constexpr int kRate = 1000;  // one frame a millisecond keeps the arithmetic readable

std::vector<float> Constant(float value, std::size_t frames) {
    return std::vector<float>(frames, value);
}

std::vector<float> MixFrames(Engine::Mixer& mixer, std::size_t frames) {
    std::vector<float> out(2 * frames);
    mixer.Mix(out);
    return out;
}

float Peak(const std::vector<float>& stereo) {
    float peak = 0;
    for (float sample : stereo)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

TEST(Mixer, AVoicePlaysItsSoundOnceWithItsGainAndAnEqualPowerPan) {
    Engine::Mixer mixer(kRate);
    const Engine::SoundId sound = mixer.Add(Constant(0.4f, 10), {.minSpacingSeconds = 0});
    ASSERT_TRUE(mixer.Play(sound, {.gain = 0.5f, .pan = 0}));
    ASSERT_TRUE(mixer.Play(sound, {.gain = 1, .pan = -1}));
    std::vector<float> out = MixFrames(mixer, 20);
    // Below the limiter's threshold the sum passes as it is: centred sqrt(1/2) a side, hard left all
    // on the left.
    const float centre = 0.4f * 0.5f * std::sqrt(0.5f);
    EXPECT_NEAR(out[0], centre + 0.4f, 1e-5);
    EXPECT_NEAR(out[1], centre, 1e-5);
    EXPECT_NEAR(out[2 * 9], out[0], 1e-5);
    EXPECT_EQ(out[2 * 10], 0.0f);  // the sound has ended
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    EXPECT_EQ(mixer.FramesMixed(), 20);
}

TEST(Mixer, EachSoundKeepsItsOwnCapAndSpacing) {
    Engine::Mixer mixer(kRate);
    const Engine::SoundId death =
        mixer.Add(Constant(0.1f, 100), {.maxVoices = 2, .minSpacingSeconds = 0.03f});
    const Engine::SoundId coin = mixer.Add(Constant(0.1f, 100), {.maxVoices = 2, .minSpacingSeconds = 0.03f});
    EXPECT_TRUE(mixer.Play(death));
    EXPECT_FALSE(mixer.Play(death));  // too soon after the last start
    EXPECT_TRUE(mixer.Play(coin));    // another sound keeps its own count
    MixFrames(mixer, 29);
    EXPECT_FALSE(mixer.Play(death));
    MixFrames(mixer, 1);
    EXPECT_TRUE(mixer.Play(death));
    MixFrames(mixer, 30);
    EXPECT_FALSE(mixer.Play(death));  // two of it sound already
    MixFrames(mixer, 40);             // the first ends at 100
    EXPECT_TRUE(mixer.Play(death));
}

TEST(Mixer, ABattleOfTwoHundredDeathsASecondStaysWithinTheLimits) {
    Engine::Mixer mixer(48000);
    const Engine::SoundId death =
        mixer.Add(Constant(0.5f, 48000 / 4), {.maxVoices = 3, .minSpacingSeconds = 0.07f});
    int started = 0;
    int mostVoices = 0;
    for (int i = 0; i < 200; ++i) {
        started += mixer.Play(death) ? 1 : 0;
        mostVoices = std::max(mostVoices, mixer.ActiveVoices());
        MixFrames(mixer, 240);  // 5 ms apart
    }
    EXPECT_LE(mostVoices, 3);
    EXPECT_LE(started, 15);  // one start every 70 ms at most
    EXPECT_GE(started, 10);
}

TEST(Mixer, NoMoreThanSixteenVoicesSoundAndANewSoundTakesTheOldestOfNoHigherPriority) {
    Engine::Mixer mixer(kRate);
    std::vector<Engine::SoundId> hits;
    for (int i = 0; i < 17; ++i)
        hits.push_back(
            mixer.Add(Constant(0.01f, 1000), {.maxVoices = 4, .minSpacingSeconds = 0, .priority = 0}));
    const Engine::SoundId fanfare =
        mixer.Add(Constant(0.01f, 1000), {.maxVoices = 1, .minSpacingSeconds = 0, .priority = 4});
    const Engine::SoundId chime =
        mixer.Add(Constant(0.01f, 1000), {.maxVoices = 16, .minSpacingSeconds = 0, .priority = 4});
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(mixer.Play(hits[i]));
        MixFrames(mixer, 1);
    }
    EXPECT_EQ(mixer.ActiveVoices(), Engine::Mixer::kMaxVoices);
    EXPECT_TRUE(mixer.Play(hits[16]));  // takes the oldest hit's voice
    EXPECT_TRUE(mixer.Play(fanfare));
    EXPECT_EQ(mixer.ActiveVoices(), Engine::Mixer::kMaxVoices);
    for (int i = 0; i < 15; ++i)
        EXPECT_TRUE(mixer.Play(chime));
    // Sixteen voices of priority 4 now: a hit is refused, and so is another chime's try to take one.
    EXPECT_FALSE(mixer.Play(hits[0]));
    EXPECT_TRUE(mixer.Play(chime));  // same priority: takes the oldest, the fanfare
    EXPECT_EQ(mixer.ActiveVoices(), Engine::Mixer::kMaxVoices);
}

TEST(Mixer, TheLimiterKeepsSixteenFullScaleVoicesBelowFullScaleAndLeavesQuietSoundAlone) {
    Engine::Mixer mixer(48000);
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = std::sin(2 * 3.14159265f * 220 * static_cast<float>(i) / 48000);
    std::vector<Engine::SoundId> ids;
    for (int i = 0; i < 16; ++i)
        ids.push_back(mixer.Add(tone, {.maxVoices = 1, .minSpacingSeconds = 0}));
    for (Engine::SoundId id : ids)
        mixer.Play(id, {.gain = 1, .pan = 0});
    const std::vector<float> loud = MixFrames(mixer, 48000);
    EXPECT_LE(Peak(loud), Engine::Mixer::kCeiling);
    EXPECT_GT(Peak(loud), 0.8f * Engine::Mixer::kCeiling);  // held down, not silenced
    // Held down, not clipped: the tone keeps its shape and touches the ceiling only around its crests
    // (a clipped one would sit there most of the time).
    const auto atCeiling = std::count_if(loud.begin(), loud.end(), [](float sample) {
        return std::abs(sample) > Engine::Mixer::kCeiling - 1e-3f;
    });
    EXPECT_LT(atCeiling, static_cast<std::ptrdiff_t>(loud.size() / 10));

    // Once the crowd is over the gain recovers: one quiet voice comes out at its plain level.
    MixFrames(mixer, 48000);
    mixer.Play(ids[0], {.gain = 0.5f, .pan = -1});
    const std::vector<float> quiet = MixFrames(mixer, 48000);
    EXPECT_NEAR(Peak(quiet), 0.5f, 1e-3);
}

TEST(Mixer, MutedItIsSilentAndRefusesUntilUnmuted) {
    Engine::Mixer mixer(kRate);
    const Engine::SoundId sound = mixer.Add(Constant(0.5f, 100), {.minSpacingSeconds = 0});
    ASSERT_TRUE(mixer.Play(sound));
    mixer.SetMuted(true);
    EXPECT_FALSE(mixer.Play(sound));
    EXPECT_EQ(Peak(MixFrames(mixer, 50)), 0.0f);
    mixer.SetMuted(false);
    EXPECT_EQ(Peak(MixFrames(mixer, 50)), 0.0f);  // what was cut off stays off
    EXPECT_TRUE(mixer.Play(sound));
    EXPECT_GT(Peak(MixFrames(mixer, 50)), 0.0f);
    EXPECT_FALSE(mixer.Play(99));  // an unknown sound
}

}  // namespace
