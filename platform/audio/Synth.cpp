/*
 * Renders a recipe in passes over one buffer: RenderSound sizes it for the layer that ends last,
 * RenderLayer adds each layer at its own offset, and a final scaling brings the loudest sample to
 * the recipe's peak. Only the layers' gains relative to each other therefore shape the result.
 * RenderLayer writes without a bounds check, so its offset and count must stay the same
 * expressions as those that size the buffer.
 */
#include "platform/audio/Synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

namespace {

constexpr float kFadeOutSeconds = 0.004f;

// A small deterministic noise source (xorshift32), so that a recipe renders the same every time.
class Noise {
public:
    // Xorshift maps a state of 0 to 0 for good, so a zero seed is replaced.
    explicit Noise(std::uint32_t seed) : m_State(seed ? seed : 0x9e3779b9u) {}
    float Next() {
        m_State ^= m_State << 13;
        m_State ^= m_State >> 17;
        m_State ^= m_State << 5;
        // Dividing by 2^31 maps the state to 0..2, then to -1..1: 0x40000000 gives 0.5 - 1 = -0.5.
        return static_cast<float>(m_State) / 2147483648.0f - 1.0f;
    }

private:
    std::uint32_t m_State;
};

float Oscillate(Wave wave, double phase) {  // phase in turns, 0..1
    switch (wave) {
        case Wave::Sine:
            return static_cast<float>(std::sin(2.0 * std::numbers::pi * phase));
        case Wave::Triangle:
            // Starts at its trough: phase 0 gives -1, 0.5 gives 1, 0.75 gives 0.
            return static_cast<float>(phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase);
        case Wave::Square:
            return phase < 0.5 ? 1.0f : -1.0f;
        case Wave::Saw:
            return static_cast<float>(2.0 * phase - 1.0);
        case Wave::Noise:
            break;
    }
    return 0;
}

// The coefficient of a one-pole filter with cut-off `hz`.
float OnePole(float hz, int sampleRate) {
    return 1.0f - std::exp(-2.0f * std::numbers::pi_v<float> * hz / static_cast<float>(sampleRate));
}

void RenderLayer(const SynthLayer& layer, std::uint32_t seed, int sampleRate, std::vector<float>& out) {
    const auto first = static_cast<std::size_t>(std::max(0.0f, layer.startSeconds) * sampleRate);
    const auto count = std::max<std::size_t>(1, static_cast<std::size_t>(layer.seconds * sampleRate));
    const float rate = static_cast<float>(sampleRate);
    const float fadeSamples = std::max(1.0f, kFadeOutSeconds * rate);
    const float attackSamples = std::max(1.0f, layer.attackSeconds * rate);
    // The pitch's logarithmic step per sample: 880 to 440 Hz over 4800 samples is ln(0.5) / 4800,
    // so sample 2400 plays at about 622 Hz. The logarithm needs both ends above 0; otherwise the
    // pitch stays at startHz.
    const double sweep =
        layer.startHz > 0 && layer.endHz > 0
            ? std::log(static_cast<double>(layer.endHz) / layer.startHz) / static_cast<double>(count)
            : 0.0;
    // A coefficient of 1 makes `low` follow the input exactly, so no low-pass needs no branch in
    // the loop.
    const float lowPass = layer.lowPassHz > 0 ? OnePole(layer.lowPassHz, sampleRate) : 1.0f;
    const float highPass = layer.highPassHz > 0 ? OnePole(layer.highPassHz, sampleRate) : 0.0f;
    Noise noise(seed);
    double phase = 0;
    float low = 0;
    float floor = 0;  // what the high-pass takes away: a low-pass of the signal
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / rate;
        float value;
        if (layer.wave == Wave::Noise) {
            value = noise.Next();
        } else {
            value = Oscillate(layer.wave, phase);
            double hz = layer.startHz * std::exp(sweep * static_cast<double>(i));
            if (layer.vibratoHz > 0)
                hz *= 1.0 + layer.vibratoDepth * std::sin(2.0 * std::numbers::pi * layer.vibratoHz * t);
            // The phase is accumulated, not computed from time, so a changing pitch bends the wave
            // without jumps.
            phase += hz / sampleRate;
            phase -= std::floor(phase);
        }
        low += lowPass * (value - low);
        value = low;
        if (highPass > 0) {
            floor += highPass * (value - floor);
            value -= floor;
        }
        // Counting from i + 1 keeps the first sample audible; with a 96-sample attack it starts at
        // 1/96.
        float envelope = std::min(1.0f, static_cast<float>(i + 1) / attackSamples);
        if (layer.decayPerSecond > 0)
            envelope *= std::exp(-layer.decayPerSecond * std::max(0.0f, t - layer.attackSeconds));
        // Reaches 1/fadeSamples, not 0, on the last sample. A layer shorter than the fade never
        // gets to full level: 96 samples against a fade of 192 begin at half.
        envelope *= std::min(1.0f, static_cast<float>(count - i) / fadeSamples);
        out[first + i] += layer.gain * envelope * value;
    }
}

}  // namespace

// Leaves out the one-sample minimum that rendering applies: a layer of 0 seconds adds nothing here
// but still renders one sample.
float RecipeSeconds(const SoundRecipe& recipe) {
    float end = 0;
    for (const SynthLayer& layer : recipe.layers)
        end = std::max(end, std::max(0.0f, layer.startSeconds) + layer.seconds);
    return end;
}

std::vector<float> RenderSound(const SoundRecipe& recipe, int sampleRate) {
    if (recipe.layers.empty() || sampleRate <= 0)
        return {};
    std::size_t length = 0;
    for (const SynthLayer& layer : recipe.layers)
        length = std::max(length,
                          static_cast<std::size_t>(std::max(0.0f, layer.startSeconds) * sampleRate) +
                              std::max<std::size_t>(1, static_cast<std::size_t>(layer.seconds * sampleRate)));
    std::vector<float> samples(length, 0.0f);
    // Each layer gets its own seed, so two noise layers don't repeat the same samples. The seed
    // follows the position in the list, so reordering noise layers changes the sound.
    std::uint32_t seed = 0x2545f491u;
    for (const SynthLayer& layer : recipe.layers)
        RenderLayer(layer, seed++, sampleRate, samples);
    float peak = 0;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    // A silent mix stays as it is, which avoids dividing by 0. Quiet mixes are raised too: a
    // measured 0.5 with a wanted 0.8 scales by 1.6.
    if (peak > 0) {
        const float scale = std::clamp(recipe.peak, 0.0f, 1.0f) / peak;
        for (float& sample : samples)
            sample *= scale;
    }
    return samples;
}

}  // namespace Engine
