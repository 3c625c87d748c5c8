// Recipes render into the samples they describe: lengths, pitch, envelope, filters, the peak they are
// normalised to, and the same samples every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/Synth.h"

namespace {

constexpr int kRate = 48000;

float Peak(const std::vector<float>& samples, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float peak = 0;
    for (std::size_t i = from; i < std::min(to, samples.size()); ++i)
        peak = std::max(peak, std::abs(samples[i]));
    return peak;
}

// Rising zero crossings per second over a stretch: the pitch of a plain wave.
double Pitch(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0)
            ++crossings;
    return crossings * static_cast<double>(kRate) / static_cast<double>(to - from);
}

TEST(Synth, ALayerSoundsForItsLengthAfterItsStartAtItsPitchAndPeak) {
    Engine::SoundRecipe recipe{.layers = {{.wave = Engine::Wave::Sine,
                                           .startSeconds = 0.1f,
                                           .seconds = 0.2f,
                                           .startHz = 1000,
                                           .endHz = 1000}},
                               .peak = 0.5f};
    EXPECT_FLOAT_EQ(Engine::RecipeSeconds(recipe), 0.3f);
    const std::vector<float> samples = Engine::RenderSound(recipe, kRate);
    ASSERT_EQ(samples.size(), static_cast<std::size_t>(0.3 * kRate));
    EXPECT_EQ(Peak(samples, 0, static_cast<std::size_t>(0.1 * kRate)), 0.0f);  // silent before its start
    EXPECT_NEAR(Peak(samples), 0.5f, 1e-6);
    EXPECT_NEAR(
        Pitch(samples, static_cast<std::size_t>(0.12 * kRate), static_cast<std::size_t>(0.28 * kRate)), 1000,
        15);
    // It fades out rather than stopping with a click.
    EXPECT_LT(std::abs(samples.back()), 0.01f);
}

TEST(Synth, APitchSweepsFromItsStartToItsEndAndADecayFallsAway) {
    Engine::SoundRecipe recipe{.layers = {{.wave = Engine::Wave::Square,
                                           .seconds = 1.0f,
                                           .startHz = 200,
                                           .endHz = 800,
                                           .decayPerSecond = 3}}};
    const std::vector<float> samples = Engine::RenderSound(recipe, kRate);
    EXPECT_NEAR(Pitch(samples, 0, kRate / 10), 200 * std::pow(4.0, 0.05), 20);
    EXPECT_NEAR(Pitch(samples, kRate * 9 / 10, kRate), 800 / std::pow(4.0, 0.05), 40);
    // e^-3 over the second: the end is about a twentieth of the start.
    const float early = Peak(samples, 0, kRate / 20);
    const float late = Peak(samples, kRate * 17 / 20, kRate * 18 / 20);
    EXPECT_NEAR(late / early, std::exp(-3.0f * 0.85f), 0.02f);
}

// The amplitude of one frequency in the samples (a single DFT bin).
double Amplitude(const std::vector<float>& samples, double hz) {
    double re = 0;
    double im = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double angle = 2 * 3.14159265358979 * hz * static_cast<double>(i) / kRate;
        re += samples[i] * std::cos(angle);
        im += samples[i] * std::sin(angle);
    }
    return 2 * std::hypot(re, im) / static_cast<double>(samples.size());
}

TEST(Synth, ALowPassTakesTheHighsOutOfItsLayerAndAHighPassTheLows) {
    auto pair = [](float lowPass, float highPass) {
        // A 100 Hz and a 5 kHz tone of equal level; the filters apply to the first layer only.
        Engine::SynthLayer filtered{.seconds = 0.5f, .lowPassHz = lowPass, .highPassHz = highPass};
        filtered.startHz = filtered.endHz = lowPass > 0 ? 5000.0f : 100.0f;
        Engine::SynthLayer plain{.seconds = 0.5f};
        plain.startHz = plain.endHz = lowPass > 0 ? 100.0f : 5000.0f;
        return Engine::RenderSound({.layers = {filtered, plain}, .peak = 1}, kRate);
    };
    const std::vector<float> lowPassed = pair(300, 0);
    EXPECT_LT(Amplitude(lowPassed, 5000), 0.1 * Amplitude(lowPassed, 100));
    const std::vector<float> highPassed = pair(0, 2000);
    EXPECT_LT(Amplitude(highPassed, 100), 0.1 * Amplitude(highPassed, 5000));
    // Unfiltered, both tones are there at the same level.
    const std::vector<float> both = pair(0, 0);
    EXPECT_NEAR(Amplitude(both, 100) / Amplitude(both, 5000), 1.0, 0.05);
}

TEST(Synth, TheSameRecipeRendersTheSameSamplesAndAnEmptyOneNothing) {
    Engine::SoundRecipe recipe{
        .layers = {{.wave = Engine::Wave::Noise, .seconds = 0.05f},
                   {.wave = Engine::Wave::Saw, .seconds = 0.05f, .vibratoHz = 6, .vibratoDepth = 0.1f}}};
    EXPECT_EQ(Engine::RenderSound(recipe, kRate), Engine::RenderSound(recipe, kRate));
    EXPECT_TRUE(Engine::RenderSound({}, kRate).empty());
    EXPECT_TRUE(Engine::RenderSound(recipe, 0).empty());
}

}  // namespace
