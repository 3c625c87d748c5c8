#pragma once
// The simulated social SDK, one per world: an initialisation whose completion handler runs on another
// thread, an is-initialised flag, app activation, and app-event logging. Everything it is sent is
// appended as JSON lines to "social_events.jsonl" in the data directory.
//
// Settings (Engine::Settings):
//   sdk.social.init_latency  seconds of real time from Init to the completion (0.5)
//   sdk.social.init_fails    1: the initialisation completes without the SDK becoming ready (0)

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/World.h"
#include "platform/sdk/JsonLinesSink.h"
#include "platform/sdk/SdkTimers.h"
#include "platform/sdk/SdkValue.h"

namespace Engine {

class SocialSdk final : public WorldSystem {
public:
    static constexpr const char* kSinkFileName = "social_events.jsonl";
    static constexpr const char* kActivateAppEvent = "fb_mobile_activate_app";

    explicit SocialSdk(World& world);

    /// The SDK of the current world (created on first use).
    static SocialSdk& Current();

    /// Starts the initialisation (or joins the running one). After the init latency the SDK turns
    /// ready (unless set to fail) and `onInitComplete` runs once on a worker thread, not the main
    /// thread; this call waits for that thread, so the completion has run when the frame goes on.
    /// Once ready, another Init completes after the latency as well, still ready. May be empty.
    void Init(std::function<void()> onInitComplete);
    /// Any thread.
    bool IsInitialized() const { return m_Initialized.load(); }
    /// Records the app's activation. Before the SDK is ready it logs an error and drops it.
    void ActivateApp();
    /// Records one app event: `valueToSum` when present, `parameters` as given (nullptr for none) and,
    /// when given, the sender's `eventId`, by which a receiver tells an event sent twice. Before the
    /// SDK is ready it logs an error and drops the event.
    void LogAppEvent(const std::string& eventName, std::optional<float> valueToSum,
                     const SdkParameters* parameters, std::string_view eventId = {});

private:
    void Complete();

    SdkTimers m_Timers;
    JsonLinesSink m_Sink{kSinkFileName};
    std::atomic<bool> m_Initialized{false};
    bool m_Initializing = false;
    std::vector<std::function<void()>> m_Waiting;
};

}  // namespace Engine
