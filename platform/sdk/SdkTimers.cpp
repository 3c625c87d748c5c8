/*
 * Queues delayed and per-frame actions and runs them from a ticker component's Update. After and
 * EveryFrame store an action and make sure the ticker exists. The ticker's callback leads to Tick,
 * which runs the due timers first and then the per-frame actions.
 */
#include "platform/sdk/SdkTimers.h"

#include <algorithm>
#include <utility>

#include "platform/core/World.h"

namespace Engine {

SdkTimers::SdkTimers(World& world, std::string objectName)
    : m_World(world), m_ObjectName(std::move(objectName)) {}

SdkTimers::~SdkTimers() {
    // The world destroys its objects before its systems, but a ticker must never call a gone owner.
    if (auto* ticker = m_Ticker.Get())
        ticker->tick = nullptr;
}

double SdkTimers::Now() const {
    return m_World.GetClock().realtimeSinceStartup;
}

void SdkTimers::EnsureTicker() {
    // Once the ticker object is destroyed the Ref tests false, so the next call builds a new one,
    // which also serves the timers still queued.
    if (m_Ticker)
        return;
    GameObject& object = m_World.CreateObject(m_ObjectName);
    m_World.DontDestroyOnLoad(object);
    auto& ticker = object.AddComponent<detail::SdkTicker>();
    ticker.tick = [this] { Tick(); };
    m_Ticker = Ref<detail::SdkTicker>(&ticker);
}

void SdkTimers::After(double delaySeconds, std::function<void()> action) {
    EnsureTicker();
    m_Timers.push_back({Now() + std::max(0.0, delaySeconds), m_NextOrder++, std::move(action)});
}

void SdkTimers::EveryFrame(std::function<void()> action) {
    EnsureTicker();
    m_EveryFrame.push_back(std::move(action));
}

void SdkTimers::Tick() {
    const double now = Now();
    // Take the due timers out first: their actions may schedule more.
    std::vector<Timer> due;
    // Timers not yet due move to the front: at now 2.0, dues 1.5, 3.0, 2.0 become 3.0, then 1.5
    // and 2.0 from split on.
    auto split = std::stable_partition(m_Timers.begin(), m_Timers.end(),
                                       [now](const Timer& t) { return t.due > now; });
    std::move(split, m_Timers.end(), std::back_inserter(due));
    m_Timers.erase(split, m_Timers.end());
    // std::sort is not stable, so order has to settle equal due times.
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Timer& timer : due)
        timer.action();
    for (std::size_t i = 0; i < m_EveryFrame.size(); ++i)
        m_EveryFrame[i]();
}

}  // namespace Engine
