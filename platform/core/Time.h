#pragma once
// The clocks of one world, and static accessors for the current world's (the engine's Time).

#include <cstdint>

namespace Engine {

struct Clock {
    float deltaTime = 0;          // scaled frame step (the fixed step while fixed steps run)
    float unscaledDeltaTime = 0;  // frame step, bounded by maximumDeltaTime
    double time = 0;              // scaled seconds since the world started
    double unscaledTime = 0;
    double realtimeSinceStartup = 0;  // real seconds, unbounded; virtual in the headless host
    double fixedTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // a longer frame is counted as this long
    std::int64_t frameCount = 0;
    std::uint64_t fixedStepCount = 0;
    double fixedAccumulator = 0;
    bool inFixedStep = false;
};

class Time {
public:
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static float FixedDeltaTime();
    static float TimeSinceStart();  // scaled
    static float UnscaledTime();
    static double RealtimeSinceStartup();
    static float TimeScale();
    /// 0 halts everything that runs on scaled time; negative values count as 0.
    static void SetTimeScale(float scale);
    static std::int64_t FrameCount();
};

}  // namespace Engine
