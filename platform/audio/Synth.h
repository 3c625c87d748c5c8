#pragma once
// Sound effects made in code: a recipe of layers (an oscillator or noise, a pitch sweep, an envelope and
// filters), rendered once into a mono buffer of samples. Pure functions: no device, no state, the same
// samples for the same recipe.
//
//   Engine::SoundRecipe click{.layers = {{.wave = Engine::Wave::Square, .seconds = 0.05f,
//                                         .startHz = 900, .endHz = 500, .decayPerSecond = 60}}};
//   std::vector<float> samples = Engine::RenderSound(click, 48000);

#include <cstdint>
#include <vector>

namespace Engine {

enum class Wave { Sine, Triangle, Square, Saw, Noise };

/// One voice of a recipe. Its pitch slides exponentially from startHz to endHz over its length; its
/// envelope rises linearly over attackSeconds, then falls as e^(-decayPerSecond * t), and fades out over
/// the last few milliseconds so that it never ends with a click.
struct SynthLayer {
    Wave wave = Wave::Sine;
    float startSeconds = 0;  // from the start of the sound
    float seconds = 0.1f;    // length, at least one sample
    float startHz = 440;     // for noise: ignored
    float endHz = 440;
    float gain = 1;
    float attackSeconds = 0.002f;
    float decayPerSecond = 0;  // 0 holds the level until the fade-out
    float lowPassHz = 0;       // one-pole low-pass; 0 none
    float highPassHz = 0;      // one-pole high-pass; 0 none
    float vibratoHz = 0;       // pitch wobble, with vibratoDepth as a fraction of the pitch
    float vibratoDepth = 0;
};

struct SoundRecipe {
    std::vector<SynthLayer> layers;
    /// The rendered sound's peak (0 to 1): every recipe is normalised to it.
    float peak = 0.8f;
};

/// The sound's length in seconds: the end of its last layer.
float RecipeSeconds(const SoundRecipe& recipe);

/// Renders the recipe at `sampleRate` (samples per second, above 0) into mono samples in -peak..peak.
/// An empty recipe renders nothing.
std::vector<float> RenderSound(const SoundRecipe& recipe, int sampleRate);

}  // namespace Engine
