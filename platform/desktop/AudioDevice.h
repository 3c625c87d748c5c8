#pragma once
// The thin layer between the mixer and SDL's audio device. The host advances it by each frame's time:
// it mixes that much sound and hands it to SDL's audio thread through a short queue (at most
// kAheadSeconds ahead of the device; a device that falls behind loses the oldest, the game never
// waits for it). Without a device (none on the machine, none allowed yet) the mixer still runs, so
// voices end on time, and the sound goes nowhere; that is no error and is logged at info level only.
//
// With SDL's "disk" driver (a file, not a speaker) nothing is lost: the device waits for every mixed
// frame and the game waits for the device, so the file holds exactly the game's sound, frame for frame,
// however fast either side runs. That is how a played level is recorded.

#include <SDL_audio.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace Engine {

class Mixer;

class AudioDevice {
public:
    static constexpr double kAheadSeconds = 0.1;

    /// `mixer` outlives the device.
    explicit AudioDevice(Mixer& mixer);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    /// Opens the default output device (stereo, 32-bit float at the mixer's rate) and starts it.
    /// False when there is none.
    bool Open();
    bool IsOpen() const { return m_Device != 0; }
    /// Mixes the next `seconds` of sound and queues them for the device (dropped when none is open or
    /// it is paused).
    void Advance(double seconds);
    /// A paused device sounds nothing and takes nothing; the game's pause (a hidden tab) uses it.
    void SetPaused(bool paused);
    /// Plays out what is queued (the disk driver only), then closes the device.
    void Close();

private:
    static void FeedDevice(void* self, Uint8* stream, int bytes);

    Mixer& m_Mixer;
    SDL_AudioDeviceID m_Device = 0;
    bool m_SubsystemStarted = false;
    bool m_Lossless = false;  // the disk driver: never drop, never pad
    bool m_Paused = false;
    double m_CarryFrames = 0;    // the fraction of a frame the last advance left over
    std::vector<float> m_Block;  // the frame's mix, interleaved stereo
    std::mutex m_Lock;           // guards the queue and m_Closing against SDL's audio thread
    std::condition_variable m_Changed;
    std::deque<float> m_Queue;
    bool m_Closing = false;
};

}  // namespace Engine
