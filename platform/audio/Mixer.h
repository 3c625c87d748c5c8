#pragma once
// Mixes short mono sounds into an interleaved stereo stream: at most kMaxVoices at once, each sound
// with its own cap, minimum spacing between starts and priority, every voice with a gain and a pan,
// and a limiter on the sum so that the output never reaches full scale. Plain code over sample
// buffers: the host feeds what Mix makes to a device (or a test reads it). One thread at a time.
//
//   Engine::Mixer mixer(48000);
//   Engine::SoundId hit = mixer.Add(Engine::RenderSound(recipe, 48000), {.maxVoices = 4});
//   mixer.Play(hit, {.gain = 0.5f, .pan = -0.3f});
//   std::vector<float> block(2 * 800);
//   mixer.Mix(block);                             // the next 800 frames, left and right

#include <cstdint>
#include <span>
#include <vector>

namespace Engine {

using SoundId = int;

/// How often one sound may play: a new start is refused while `maxVoices` of it sound, or sooner than
/// `minSpacingSeconds` after its last start. When every voice is busy, a new sound takes the voice of
/// the oldest sound of lower or equal priority; when none has, it is refused.
struct SoundLimits {
    int maxVoices = 4;
    float minSpacingSeconds = 0.03f;
    int priority = 0;
    float gain = 1;  // the sound's own level, times each voice's gain
};

struct VoiceParams {
    float gain = 1;  // 0..1
    float pan = 0;   // -1 left, 0 centre, 1 right (equal power)
};

class Mixer {
public:
    static constexpr int kMaxVoices = 16;
    /// The output never goes beyond this (-1 dBFS). Voices sum at their own levels; a few at once pass
    /// untouched, and the limiter holds a crowd (the loudest moments of a big fight) down to this.
    static constexpr float kCeiling = 0.89f;

    explicit Mixer(int sampleRate);

    int SampleRate() const { return m_SampleRate; }
    /// Adds a sound; the id plays it. The samples are mono, -1..1.
    SoundId Add(std::vector<float> samples, SoundLimits limits = {});
    std::size_t SoundCount() const { return m_Sounds.size(); }
    /// Removes every sound and stops every voice (a new scene brings its own).
    void Clear();

    /// Starts `sound` at the next mixed frame. False when it is refused (its limits, every voice busy,
    /// muted) or unknown.
    bool Play(SoundId sound, VoiceParams params = {});
    /// Muted: every voice stops, the output is silence and Play refuses.
    void SetMuted(bool muted);
    bool Muted() const { return m_Muted; }

    /// Mixes the next frames into `stereo` (interleaved left, right; its size / 2 frames).
    void Mix(std::span<float> stereo);

    int ActiveVoices() const { return static_cast<int>(m_Voices.size()); }
    /// How often `sound` started (refusals not counted); 0 for an unknown one.
    std::int64_t Starts(SoundId sound) const;
    /// Frames mixed so far: the mixer's clock.
    std::int64_t FramesMixed() const { return m_Now; }

private:
    struct Sound {
        std::vector<float> samples;
        SoundLimits limits;
        std::int64_t lastStart = -1;
        std::int64_t starts = 0;
    };
    struct Voice {
        SoundId sound;
        std::size_t position = 0;
        float left = 0;
        float right = 0;
        std::int64_t started = 0;
    };

    int m_SampleRate;
    std::vector<Sound> m_Sounds;
    std::vector<Voice> m_Voices;
    std::int64_t m_Now = 0;
    float m_Envelope = 0;  // the limiter's reading of the output's recent peak
    float m_Release;       // the envelope's fall per frame (a factor)
    bool m_Muted = false;
};

}  // namespace Engine
