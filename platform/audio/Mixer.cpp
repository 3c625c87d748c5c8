#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Engine {

namespace {
constexpr float kReleaseSeconds = 0.15f;
}  // namespace

Mixer::Mixer(int sampleRate)
    : m_SampleRate(std::max(1, sampleRate)),
      m_Release(std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(m_SampleRate)))) {
    m_Voices.reserve(kMaxVoices);
}

SoundId Mixer::Add(std::vector<float> samples, SoundLimits limits) {
    m_Sounds.push_back({std::move(samples), limits, -1, 0});
    return static_cast<SoundId>(m_Sounds.size() - 1);
}

bool Mixer::Play(SoundId id, VoiceParams params) {
    if (m_Muted || id < 0 || static_cast<std::size_t>(id) >= m_Sounds.size())
        return false;
    Sound& sound = m_Sounds[static_cast<std::size_t>(id)];
    if (sound.samples.empty())
        return false;
    const auto spacing =
        static_cast<std::int64_t>(sound.limits.minSpacingSeconds * static_cast<float>(m_SampleRate));
    if (sound.lastStart >= 0 && m_Now - sound.lastStart < spacing)
        return false;
    const auto sounding =
        std::count_if(m_Voices.begin(), m_Voices.end(), [id](const Voice& v) { return v.sound == id; });
    if (sounding >= sound.limits.maxVoices)
        return false;
    if (m_Voices.size() >= static_cast<std::size_t>(kMaxVoices)) {
        auto victim = m_Voices.end();
        for (auto it = m_Voices.begin(); it != m_Voices.end(); ++it) {
            const int priority = m_Sounds[static_cast<std::size_t>(it->sound)].limits.priority;
            if (priority > sound.limits.priority)
                continue;
            if (victim == m_Voices.end() || it->started < victim->started)
                victim = it;
        }
        if (victim == m_Voices.end())
            return false;
        m_Voices.erase(victim);
    }
    const float gain = std::clamp(params.gain, 0.0f, 1.0f) * sound.limits.gain;
    const float angle = (std::clamp(params.pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    m_Voices.push_back({id, 0, gain * std::cos(angle), gain * std::sin(angle), m_Now});
    sound.lastStart = m_Now;
    ++sound.starts;
    return true;
}

std::int64_t Mixer::Starts(SoundId sound) const {
    if (sound < 0 || static_cast<std::size_t>(sound) >= m_Sounds.size())
        return 0;
    return m_Sounds[static_cast<std::size_t>(sound)].starts;
}

void Mixer::Clear() {
    m_Sounds.clear();
    m_Voices.clear();
}

void Mixer::SetMuted(bool muted) {
    m_Muted = muted;
    if (muted)
        m_Voices.clear();
}

void Mixer::Mix(std::span<float> stereo) {
    const std::size_t frames = stereo.size() / 2;
    std::fill(stereo.begin(), stereo.end(), 0.0f);
    for (Voice& voice : m_Voices) {
        const std::vector<float>& samples = m_Sounds[static_cast<std::size_t>(voice.sound)].samples;
        const std::size_t count = std::min(frames, samples.size() - voice.position);
        const float* source = samples.data() + voice.position;
        for (std::size_t i = 0; i < count; ++i) {
            stereo[2 * i] += source[i] * voice.left;
            stereo[2 * i + 1] += source[i] * voice.right;
        }
        voice.position += count;
    }
    std::erase_if(m_Voices, [this](const Voice& voice) {
        return voice.position >= m_Sounds[static_cast<std::size_t>(voice.sound)].samples.size();
    });
    // The limiter follows the output's peak: it rises at once with a louder frame and falls
    // exponentially, and the gain brings that peak down to the ceiling. The gain so drops at once and
    // recovers by the same ratio every frame however deep it went, so loud moments are held down
    // without flattening the waves' crests and without pumping on every hit. (The clamp only catches
    // the rounding of a frame that is its own peak.)
    for (std::size_t i = 0; i < frames; ++i) {
        const float left = stereo[2 * i];
        const float right = stereo[2 * i + 1];
        m_Envelope = std::max(std::max(std::abs(left), std::abs(right)), m_Envelope * m_Release);
        const float gain = m_Envelope > kCeiling ? kCeiling / m_Envelope : 1.0f;
        stereo[2 * i] = std::clamp(left * gain, -kCeiling, kCeiling);
        stereo[2 * i + 1] = std::clamp(right * gain, -kCeiling, kCeiling);
    }
    m_Now += static_cast<std::int64_t>(frames);
}

}  // namespace Engine
