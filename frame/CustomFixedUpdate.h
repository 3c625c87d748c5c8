#pragma once
// Turns variable frame times into a whole number of calls of a fixed time step, independent of the
// engine's physics step. The owner feeds it the time that passed; it calls the callback once per
// elapsed step and carries the remainder to the next update. With a budget it stops early once the
// callbacks of one update have used up that much real time; the debt left is worked off later (it is
// neither capped nor dropped). A plain object, main thread only; the callback runs inside Update.
//
//   Qarn::CustomFixedUpdate physics([&](float dt) { Simulate(dt); }, 50.0f);   // 50 steps a second
//   physics.Update(frameSeconds);

#include <functional>

namespace Qarn {

class CustomFixedUpdate {
public:
    /// The work of one step; `aDeltaTime` is the step length in seconds.
    using OnFixedUpdateCallback = std::function<void(float aDeltaTime)>;
    /// Seconds of real time, from any fixed origin; only differences are used.
    using RealClock = std::function<double()>;

    // Each constructor throws std::invalid_argument: "CustomFixedUpdate needs a valid callback" for an
    // empty callback, then "TimeStep needs to be greater than 0" when the step length (1 / aFPS for the
    // rate forms) is not a positive finite number. A budget of 0 or less means no budget.
    CustomFixedUpdate(float aTimeStep, OnFixedUpdateCallback aCallback, float aMaxAllowedTimestep);
    CustomFixedUpdate(float aTimeStep, OnFixedUpdateCallback aCallback);
    /// A step of 0.01 seconds.
    explicit CustomFixedUpdate(OnFixedUpdateCallback aCallback);
    CustomFixedUpdate(OnFixedUpdateCallback aCallback, float aFPS, float aMaxAllowedTimestep);
    CustomFixedUpdate(OnFixedUpdateCallback aCallback, float aFPS);

    /// The real-time budget of one Update in seconds, stored unchanged; 0 or less: no budget.
    float MaxAllowedTimeStep() const { return m_MaxAllowedTimeStep; }
    void SetMaxAllowedTimeStep(float budget) { m_MaxAllowedTimeStep = budget; }
    /// The step length in seconds; writing stores at least 0.000001.
    float deltaTime() const { return m_FixedTimeStep; }
    void SetDeltaTime(float step);
    /// Steps per second: 1 / step length; writing sets the step length to 1 / rate.
    float updateRate() const { return 1.0f / m_FixedTimeStep; }
    void SetUpdateRate(float rate) { SetDeltaTime(1.0f / rate); }
    /// The time balance in seconds: in [0, step) after an update that ran every owed step, negative
    /// while steps are owed (after the budget cut an update short).
    float Timer() const { return m_Timer; }

    /// The clock the budget is measured on; by default a monotonic clock of the machine.
    void SetRealClock(RealClock clock);

    /// Advances by `aDeltaTime` seconds and runs the owed steps. A callback that changes deltaTime
    /// affects the following calls of the same update; each call is credited with the step it was given.
    void Update(float aDeltaTime);
    /// The same with the current world's scaled time step of this frame (a world must exist).
    void Update();

private:
    static constexpr float kMinTimeStep = 0.000001f;
    /// Runs one step; false when the balance could not move (see the .cpp).
    bool RunStep();

    float m_FixedTimeStep = 0.01f;
    float m_Timer = 0;
    OnFixedUpdateCallback m_Callback;
    float m_MaxAllowedTimeStep = 0;
    RealClock m_RealClock;
};

}  // namespace Qarn
