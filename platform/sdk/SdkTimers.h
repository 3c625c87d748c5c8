#pragma once
// Real-time delays for the simulated SDKs. A real SDK answers from its own threads; these answer from
// a ticker component in the world, so that latencies follow the engine's real-time clock (virtual in the
// headless host) and a run is the same every time.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace Engine {

class World;

namespace detail {
/// The scene object behind SdkTimers: calls its owner once per frame from Update.
class SdkTicker final : public Component {
public:
    std::function<void()> tick;

    void Update() override {
        if (tick)
            tick();
    }
};
}  // namespace detail

class SdkTimers {
public:
    /// `objectName` names the ticker object, created in `world` on first need; it survives scene loads.
    SdkTimers(World& world, std::string objectName);
    ~SdkTimers();
    SdkTimers(const SdkTimers&) = delete;
    SdkTimers& operator=(const SdkTimers&) = delete;

    /// Runs `action` in the first ticker update at which `delaySeconds` of real time have passed; equal
    /// due times run in the order they were scheduled. A negative delay counts as 0.
    void After(double delaySeconds, std::function<void()> action);
    /// Runs `action` in every ticker update (once a frame) after the due timers.
    void EveryFrame(std::function<void()> action);
    /// Makes sure the ticker object exists (it may have been destroyed with its scene).
    void EnsureTicker();
    std::size_t PendingCount() const { return m_Timers.size(); }
    /// The world's real time since start-up.
    double Now() const;

private:
    struct Timer {
        double due;
        std::uint64_t order;
        std::function<void()> action;
    };
    void Tick();

    World& m_World;
    std::string m_ObjectName;
    Ref<detail::SdkTicker> m_Ticker;
    std::vector<Timer> m_Timers;
    std::vector<std::function<void()>> m_EveryFrame;
    std::uint64_t m_NextOrder = 0;
};

}  // namespace Engine
