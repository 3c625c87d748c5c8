// The recipes of the game's effects and how often each may sound. Every effect is under 1.5 s.
#include <cmath>

#include "game/GameSound.h"

namespace ArmyBattle {

namespace {

using Engine::SynthLayer;
using Engine::Wave;

// A plucked note: a fast attack and a decay.
SynthLayer Note(Wave wave, float at, float seconds, float hz, float gain, float decay, float lowPass = 0) {
    // Equal start and end frequencies hold the pitch steady, so after the 4 ms attack only the
    // decay shapes the note.
    return {.wave = wave,
            .startSeconds = at,
            .seconds = seconds,
            .startHz = hz,
            .endHz = hz,
            .gain = gain,
            .attackSeconds = 0.004f,
            .decayPerSecond = decay,
            .lowPassHz = lowPass};
}

// Noise has no pitch, so no frequencies are set. The 1 ms attack is shorter than a note's, which
// keeps clicks and hits sharp. The upper band edge comes before the lower one in the parameters;
// both are floats, so swapping them would still compile.
SynthLayer Noise(float at, float seconds, float gain, float decay, float lowPass, float highPass) {
    return {.wave = Wave::Noise,
            .startSeconds = at,
            .seconds = seconds,
            .gain = gain,
            .attackSeconds = 0.001f,
            .decayPerSecond = decay,
            .lowPassHz = lowPass,
            .highPassHz = highPass};
}

// There is no start parameter: a sweep that must begin later has its startSeconds set afterwards,
// as the last note of Loss does.
SynthLayer Sweep(Wave wave, float seconds, float fromHz, float toHz, float gain, float decay,
                 float lowPass = 0) {
    return {.wave = wave,
            .seconds = seconds,
            .startHz = fromHz,
            .endHz = toHz,
            .gain = gain,
            .attackSeconds = 0.003f,
            .decayPerSecond = decay,
            .lowPassHz = lowPass};
}

// Equal temperament: twelve steps double the frequency and negative steps lower it, so 16 steps
// above 392 Hz give about 988 Hz.
float Semitones(float hz, float steps) {
    return hz * std::pow(2.0f, steps / 12.0f);
}

}  // namespace

// Builds a new recipe on each call; only MeterStop reads the rating. Layer times count from the
// effect's start, so the layer that ends last sets the length, and a change there must keep the
// effect under 1.5 s. The switch has no default case, which lets a compiler warn when an effect is
// added without a recipe.
Engine::SoundRecipe EffectRecipe(SoundEffect effect, int rating) {
    switch (effect) {
        // A chirp falling from 1300 to 900 Hz in 50 ms, with 10 ms of noise to give it a clicking
        // edge.
        case SoundEffect::Tap:
            return {.layers = {Sweep(Wave::Sine, 0.05f, 1300, 900, 1, 50),
                               Noise(0, 0.01f, 0.2f, 300, 6000, 2000)},
                    .peak = 0.5f};
        // Two notes a fourth apart; the first lasts 0.08 s and the second enters at 0.07 s, so no
        // gap is heard between them. The sine doubles the second note an octave up.
        case SoundEffect::Buy:
            return {.layers = {Note(Wave::Square, 0, 0.08f, 988, 0.5f, 25, 3500),
                               Note(Wave::Square, 0.07f, 0.22f, 1319, 0.5f, 14, 3500),
                               Note(Wave::Sine, 0.07f, 0.22f, 2638, 0.3f, 18)},
                    .peak = 0.6f};
        // Both saw layers rise by a fifth and stay about a fifth apart (196 to 294 Hz, 294 to 440
        // Hz), so they move as one horn call. The falling sine and the low noise make the drum.
        case SoundEffect::Fight:
            // A war horn's rising call over a drum hit.
            return {.layers = {Sweep(Wave::Saw, 0.45f, 196, 294, 0.7f, 3, 1800),
                               Sweep(Wave::Saw, 0.45f, 294, 440, 0.4f, 3, 2200),
                               Sweep(Wave::Sine, 0.25f, 110, 45, 1, 10), Noise(0, 0.12f, 0.4f, 30, 1200, 80)},
                    .peak = 0.85f};
        // The rating is not clamped here, so callers must pass 0 to 4. These give about 392, 494,
        // 622, 784 and 988 Hz.
        case SoundEffect::MeterStop: {
            // The stop of the needle: a click and a bell pitched up a third per rating word.
            const float hz = Semitones(392, 4.0f * static_cast<float>(rating));
            Engine::SoundRecipe recipe{.layers = {Noise(0, 0.015f, 0.5f, 200, 5000, 1500),
                                                  Note(Wave::Triangle, 0, 0.35f, hz, 0.8f, 9),
                                                  Note(Wave::Sine, 0, 0.35f, hz * 2, 0.3f, 14)},
                                       .peak = 0.7f};
            // Only the top rating, 4, gets this layer: three times 988 Hz is about 2963 Hz,
            // entering 80 ms after the click so that it stands apart from the bell.
            if (rating >= kRatingCount - 1)  // "Perfect" sparkles
                recipe.layers.push_back(Note(Wave::Sine, 0.08f, 0.35f, hz * 3, 0.35f, 10));
            return recipe;
        }
        case SoundEffect::SwordHit:
            // Steel on steel: a bright noise burst and two inharmonic rings.
            return {.layers = {Noise(0, 0.05f, 0.8f, 70, 9000, 2500),
                               Note(Wave::Square, 0, 0.16f, 1870, 0.25f, 28, 5000),
                               Note(Wave::Sine, 0, 0.2f, 2960, 0.3f, 22)},
                    .peak = 0.55f};
        case SoundEffect::BigHit:
            // A heavy thud: a falling low sine and dark noise.
            return {.layers = {Sweep(Wave::Sine, 0.32f, 140, 45, 1, 11), Noise(0, 0.12f, 0.6f, 25, 700, 40),
                               Note(Wave::Square, 0, 0.1f, 620, 0.12f, 40, 2000)},
                    .peak = 0.75f};
        // A falling saw under a short noise burst, with one of the lowest peaks because deaths
        // come in numbers during a battle.
        case SoundEffect::Death:
            return {.layers = {Sweep(Wave::Saw, 0.3f, 420, 110, 0.6f, 9, 1500),
                               Noise(0, 0.08f, 0.3f, 40, 1500, 200)},
                    .peak = 0.45f};
        // The same two-step shape as Buy, a fourth up with a 10 ms overlap, but higher and in
        // softer waves; the triangle adds the octave above the second note.
        case SoundEffect::Coin:
            return {.layers = {Note(Wave::Sine, 0, 0.07f, 1568, 0.7f, 20),
                               Note(Wave::Sine, 0.06f, 0.22f, 2093, 0.7f, 16),
                               Note(Wave::Triangle, 0.06f, 0.22f, 4186, 0.15f, 24)},
                    .peak = 0.45f};
        // The pitch triples within 90 ms, and this quick upward sweep makes the pop.
        case SoundEffect::PursePop:
            return {
                .layers = {Sweep(Wave::Sine, 0.09f, 320, 960, 1, 25), Noise(0, 0.02f, 0.3f, 150, 4000, 800)},
                .peak = 0.5f};
        case SoundEffect::WinFanfare: {
            // C major, up in quick steps, the last note held with a vibrato.
            Engine::SoundRecipe recipe{.peak = 0.85f};
            const float notes[] = {523.25f, 659.25f, 783.99f};
            // Notes start 0.13 s apart and last 0.16 s, so each overlaps the next by 30 ms and the
            // run sounds joined. Square and triangle play the same pitch for a fuller tone.
            for (int i = 0; i < 3; ++i) {
                recipe.layers.push_back(Note(Wave::Square, 0.13f * i, 0.16f, notes[i], 0.35f, 6, 3000));
                recipe.layers.push_back(Note(Wave::Triangle, 0.13f * i, 0.16f, notes[i], 0.5f, 6));
            }
            // Starts at 3 * 0.13 = 0.39 s, where the run's next note would fall, and ends at 1.14
            // s. It is an octave above the first note.
            SynthLayer last = Note(Wave::Square, 0.39f, 0.75f, 1046.5f, 0.35f, 2.5f, 3200);
            last.vibratoHz = 6;
            last.vibratoDepth = 0.01f;
            recipe.layers.push_back(last);
            // Reusing the layer keeps time, pitch and vibrato identical in both waves; only the
            // wave, gain and filter change.
            last.wave = Wave::Triangle;
            last.gain = 0.5f;
            last.lowPassHz = 0;
            recipe.layers.push_back(last);
            recipe.layers.push_back(Note(Wave::Triangle, 0.39f, 0.75f, 523.25f, 0.35f, 2.5f));
            return recipe;
        }
        case SoundEffect::Loss: {
            // Down by semitones, the last note sagging.
            Engine::SoundRecipe recipe{.peak = 0.7f};
            const float notes[] = {392.0f, 369.99f, 349.23f};
            // Notes of 0.24 s start every 0.25 s, so a 10 ms gap separates them, unlike the joined
            // notes of the fanfare.
            for (int i = 0; i < 3; ++i)
                recipe.layers.push_back(Note(Wave::Saw, 0.25f * i, 0.24f, notes[i], 0.6f, 4, 1400));
            SynthLayer last = Sweep(Wave::Saw, 0.55f, 329.63f, 311.13f, 0.6f, 2.5f, 1200);
            // The fourth step of the 0.25 s rhythm. With its 0.55 s the effect ends at 1.3 s, the
            // longest of all the recipes.
            last.startSeconds = 0.75f;
            last.vibratoHz = 5;
            last.vibratoDepth = 0.015f;
            recipe.layers.push_back(last);
            return recipe;
        }
        case SoundEffect::Confetti: {
            // Paper crackle: a handful of short noise bursts.
            Engine::SoundRecipe recipe{.peak = 0.45f};
            // Uneven gaps keep the bursts from sounding like a regular beat. The last one starts
            // at 0.29 s and ends at 0.33 s.
            const float at[] = {0, 0.03f, 0.07f, 0.12f, 0.16f, 0.22f, 0.29f};
            for (float start : at)
                recipe.layers.push_back(Noise(start, 0.04f, 0.7f, 90, 8000, 1800));
            recipe.layers.push_back(Sweep(Wave::Sine, 0.12f, 600, 1400, 0.3f, 20));
            return recipe;
        }
        case SoundEffect::RewardX3: {
            Engine::SoundRecipe recipe{.peak = 0.8f};
            const float notes[] = {1046.5f, 1318.5f, 1568.0f, 2093.0f};
            // Starts are 0.07 s apart but the sines last 0.4 s, so all four notes of the C major
            // chord ring together from 0.21 s. The quieter triangle an octave above fades sooner.
            for (int i = 0; i < 4; ++i) {
                recipe.layers.push_back(Note(Wave::Sine, 0.07f * i, 0.4f, notes[i], 0.5f, 7));
                recipe.layers.push_back(Note(Wave::Triangle, 0.07f * i, 0.3f, notes[i] * 2, 0.15f, 12));
            }
            return recipe;
        }
    }
    // Reached only with a value outside the enumeration.
    return {};
}

// Priorities run from 0 for sword hits and deaths, the most frequent battle sounds, to 4 for the
// results and the reward. Cases that name no gain keep the default of SoundLimits.
Engine::SoundLimits EffectLimits(SoundEffect effect) {
    switch (effect) {
        case SoundEffect::Tap:
        case SoundEffect::Buy:
            return {.maxVoices = 2, .minSpacingSeconds = 0.05f, .priority = 2};
        case SoundEffect::Fight:
        case SoundEffect::MeterStop:
            return {.maxVoices = 1, .minSpacingSeconds = 0.1f, .priority = 3};
        // A spacing of 0.045 s allows about 22 starts a second. A hit lasts 0.2 s, so up to five
        // could overlap at that rate, and the voice limit holds them to four.
        case SoundEffect::SwordHit:
            return {.maxVoices = 4, .minSpacingSeconds = 0.045f, .priority = 0, .gain = 0.6f};
        case SoundEffect::BigHit:
            return {.maxVoices = 2, .minSpacingSeconds = 0.09f, .priority = 1, .gain = 0.8f};
        case SoundEffect::Death:
            return {.maxVoices = 3, .minSpacingSeconds = 0.07f, .priority = 0, .gain = 0.6f};
        case SoundEffect::Coin:
            return {.maxVoices = 3, .minSpacingSeconds = 0.06f, .priority = 1, .gain = 0.5f};
        case SoundEffect::PursePop:
            return {.maxVoices = 2, .minSpacingSeconds = 0.08f, .priority = 1, .gain = 0.5f};
        // The spacing of 1 s is shorter than either effect (1.14 s and 1.3 s), so the single voice
        // is what rules out an overlap near the end.
        case SoundEffect::WinFanfare:
        case SoundEffect::Loss:
            return {.maxVoices = 1, .minSpacingSeconds = 1.0f, .priority = 4};
        case SoundEffect::Confetti:
            return {.maxVoices = 2, .minSpacingSeconds = 0.15f, .priority = 1, .gain = 0.6f};
        case SoundEffect::RewardX3:
            return {.maxVoices = 1, .minSpacingSeconds = 0.5f, .priority = 4};
    }
    return {};
}

}  // namespace ArmyBattle
