#include "frame/CustomFixedUpdate.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "platform/core/Time.h"

namespace Qarn {

namespace {
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
}  // namespace

CustomFixedUpdate::CustomFixedUpdate(float aTimeStep, OnFixedUpdateCallback aCallback,
                                     float aMaxAllowedTimestep)
    : m_Callback(std::move(aCallback)),
      m_MaxAllowedTimeStep(aMaxAllowedTimestep),
      m_RealClock(SteadySeconds) {
    if (!m_Callback)
        throw std::invalid_argument("CustomFixedUpdate needs a valid callback");
    // An infinite or undefined step (a rate of 0, say) would run once and then never again.
    if (!(aTimeStep > 0) || !std::isfinite(aTimeStep))
        throw std::invalid_argument("TimeStep needs to be greater than 0");
    SetDeltaTime(aTimeStep);
}

CustomFixedUpdate::CustomFixedUpdate(float aTimeStep, OnFixedUpdateCallback aCallback)
    : CustomFixedUpdate(aTimeStep, std::move(aCallback), 0.0f) {}

CustomFixedUpdate::CustomFixedUpdate(OnFixedUpdateCallback aCallback)
    : CustomFixedUpdate(0.01f, std::move(aCallback), 0.0f) {}

CustomFixedUpdate::CustomFixedUpdate(OnFixedUpdateCallback aCallback, float aFPS, float aMaxAllowedTimestep)
    : CustomFixedUpdate(1.0f / aFPS, std::move(aCallback), aMaxAllowedTimestep) {}

CustomFixedUpdate::CustomFixedUpdate(OnFixedUpdateCallback aCallback, float aFPS)
    : CustomFixedUpdate(1.0f / aFPS, std::move(aCallback), 0.0f) {}

void CustomFixedUpdate::SetDeltaTime(float step) {
    // Written so that an undefined value also lands on the minimum.
    m_FixedTimeStep = step > kMinTimeStep ? step : kMinTimeStep;
}

void CustomFixedUpdate::SetRealClock(RealClock clock) {
    m_RealClock = clock ? std::move(clock) : SteadySeconds;
}

void CustomFixedUpdate::Update(float aDeltaTime) {
    m_Timer -= aDeltaTime;
    if (m_MaxAllowedTimeStep <= 0) {
        while (m_Timer < 0)
            if (!RunStep())
                break;
        return;
    }
    const double start = m_RealClock();
    if (m_Timer >= 0)
        return;
    do {
        if (m_RealClock() >= start + m_MaxAllowedTimeStep)
            break;
        if (!RunStep())
            break;
    } while (m_Timer < 0);
}

bool CustomFixedUpdate::RunStep() {
    // The step is read once per call and credited as run, so a callback that changes deltaTime starts
    // the new length with the next call and the balance stays true to the time simulated.
    const float step = m_FixedTimeStep;
    const float before = m_Timer;
    m_Callback(step);
    m_Timer += step;
    // A debt so large that one step no longer changes it in single precision would never be paid
    // off; it stays owed instead of hanging the frame.
    return m_Timer != before;
}

void CustomFixedUpdate::Update() {
    Update(Engine::Time::DeltaTime());
}

}  // namespace Qarn
