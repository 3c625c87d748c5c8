#pragma once
// The process-wide sound output, reached the way an engine's scripts reach theirs: the mixer that a
// host's audio device plays. A host that can sound installs its mixer at start-up and removes it at
// quit; the headless host, and a machine without an audio device, install none, and then every caller
// plays nothing (a missing device is not an error). Main thread only.

namespace Engine {

class Mixer;

class Audio {
public:
    /// Every host mixes at this rate (samples per second and channel).
    static constexpr int kSampleRate = 48000;

    /// The mixer that sounds, or none.
    static Mixer* Output();
    /// Hosts only: `mixer` outlives the installation; none removes it.
    static void SetOutput(Mixer* mixer);
};

}  // namespace Engine
