#include "platform/desktop/AudioDevice.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/audio/Mixer.h"
#include "platform/core/Log.h"

namespace Engine {

namespace {
constexpr int kDeviceFrames = 1024;  // about 21 ms at 48 kHz
// How long the game waits at most for a stalled device before it drops sound instead.
constexpr auto kLongestWait = std::chrono::milliseconds(500);
}  // namespace

AudioDevice::AudioDevice(Mixer& mixer) : m_Mixer(mixer) {}

AudioDevice::~AudioDevice() {
    Close();
}

bool AudioDevice::Open() {
    if (m_Device != 0)
        return true;
    if (!m_SubsystemStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::Info(std::string("No sound: ") + SDL_GetError());
            return false;
        }
        m_SubsystemStarted = true;
    }
    SDL_AudioSpec want{};
    want.freq = m_Mixer.SampleRate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &AudioDevice::FeedDevice;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts to whatever the device takes; the callback always sees this format.
    m_Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (m_Device == 0) {
        Log::Info(std::string("No sound: no audio device (") + SDL_GetError() + ")");
        return false;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    m_Lossless = driver && std::strcmp(driver, "disk") == 0;
    m_Closing = false;
    SDL_PauseAudioDevice(m_Device, m_Paused ? 1 : 0);
    Log::Info(std::string("Sound on the ") + (driver ? driver : "default") + " audio driver");
    return true;
}

void AudioDevice::Advance(double seconds) {
    const double exact = std::max(0.0, seconds) * m_Mixer.SampleRate() + m_CarryFrames;
    const auto frames = static_cast<std::size_t>(std::floor(exact));
    m_CarryFrames = exact - static_cast<double>(frames);
    m_Block.resize(2 * frames);
    m_Mixer.Mix(m_Block);
    if (m_Device == 0 || m_Paused)
        return;
    const auto most = static_cast<std::size_t>(2 * kAheadSeconds * m_Mixer.SampleRate());
    std::unique_lock lock(m_Lock);
    // The disk driver's thread writes as fast as it is fed: the game waits for it to catch up, so that
    // nothing is lost. A speaker's device keeps its own clock, which may run a little slow against the
    // game's: waiting for it would hold up frames, so it loses its oldest sound instead.
    if (m_Lossless)
        m_Changed.wait_for(lock, kLongestWait,
                           [&] { return m_Queue.empty() || m_Queue.size() + m_Block.size() <= most; });
    m_Queue.insert(m_Queue.end(), m_Block.begin(), m_Block.end());
    if (!m_Lossless && m_Queue.size() > most)
        m_Queue.erase(m_Queue.begin(), m_Queue.begin() + static_cast<std::ptrdiff_t>(m_Queue.size() - most));
    lock.unlock();
    m_Changed.notify_all();
}

// SDL's audio thread (the main thread in a page).
void AudioDevice::FeedDevice(void* self, Uint8* stream, int bytes) {
    auto& device = *static_cast<AudioDevice*>(self);
    auto* out = reinterpret_cast<float*>(stream);
    const auto wanted = static_cast<std::size_t>(bytes) / sizeof(float);
    std::unique_lock lock(device.m_Lock);
    if (device.m_Lossless)
        device.m_Changed.wait(
            lock, [&] { return device.m_Queue.size() >= wanted || device.m_Closing || device.m_Paused; });
    const std::size_t count = std::min(wanted, device.m_Queue.size());
    std::copy_n(device.m_Queue.begin(), count, out);
    device.m_Queue.erase(device.m_Queue.begin(), device.m_Queue.begin() + static_cast<std::ptrdiff_t>(count));
    std::fill(out + count, out + wanted, 0.0f);
    lock.unlock();
    device.m_Changed.notify_all();
}

void AudioDevice::SetPaused(bool paused) {
    if (paused == m_Paused)
        return;
    {
        // The callback may be waiting for sound (holding SDL's device lock): wake it before SDL pauses.
        std::lock_guard lock(m_Lock);
        m_Paused = paused;
        if (paused)
            m_Queue.clear();
    }
    m_Changed.notify_all();
    if (m_Device != 0)
        SDL_PauseAudioDevice(m_Device, paused ? 1 : 0);
}

void AudioDevice::Close() {
    if (m_Device != 0) {
        {
            // From here the callback takes what is left and pads the rest of its block with silence.
            std::unique_lock lock(m_Lock);
            m_Closing = true;
            m_Changed.notify_all();
            if (m_Lossless && !m_Paused)
                m_Changed.wait_for(lock, std::chrono::seconds(2), [&] { return m_Queue.empty(); });
        }
        SDL_CloseAudioDevice(m_Device);
        m_Device = 0;
    }
    if (m_SubsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_SubsystemStarted = false;
    }
}

}  // namespace Engine
