#include "platform/sdk/SocialSdk.h"

#include <nlohmann/json.hpp>

#include <thread>
#include <utility>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/sdk/SdkJson.h"

namespace Engine {

SocialSdk::SocialSdk(World& world) : m_Timers(world, "SocialSdk") {}

SocialSdk& SocialSdk::Current() {
    return World::Current().GetSystem<SocialSdk>();
}

void SocialSdk::Init(std::function<void()> onInitComplete) {
    if (onInitComplete)
        m_Waiting.push_back(std::move(onInitComplete));
    if (m_Initializing)
        return;
    m_Initializing = true;
    m_Timers.After(Settings::GetDouble("sdk.social.init_latency", 0.5), [this] { Complete(); });
}

void SocialSdk::Complete() {
    m_Initializing = false;
    std::vector<std::function<void()>> handlers;
    handlers.swap(m_Waiting);
    const bool fails = Settings::GetInt("sdk.social.init_fails", 0) == 1;
    auto answer = [this, fails, &handlers] {
        if (!fails)
            m_Initialized.store(true);
        for (auto& handler : handlers)
            handler();
    };
#ifdef __EMSCRIPTEN__
    // A page has no threads: the answer comes on the main thread, and what the handlers hand to the
    // main thread goes through its dispatcher all the same.
    answer();
#else
    // The phone SDK answers from its own thread; so does this one. Waiting for the thread keeps the
    // virtual clock deterministic: whatever the handlers hand to the main thread is queued by now.
    std::thread worker(answer);
    worker.join();
#endif
}

void SocialSdk::ActivateApp() {
    if (!IsInitialized()) {
        Log::Error("SocialSdk: ActivateApp before the SDK is initialised");
        return;
    }
    nlohmann::ordered_json line;
    line["time"] = SinkTimestamp();
    line["event"] = kActivateAppEvent;
    m_Sink.Append(line.dump());
}

void SocialSdk::LogAppEvent(const std::string& eventName, std::optional<float> valueToSum,
                            const SdkParameters* parameters, std::string_view eventId) {
    if (!IsInitialized()) {
        Log::Error("SocialSdk: LogAppEvent before the SDK is initialised: " + eventName);
        return;
    }
    nlohmann::ordered_json line;
    line["time"] = SinkTimestamp();
    line["event"] = eventName;
    if (valueToSum)
        line["valueToSum"] = *valueToSum;
    line["parameters"] = parameters ? detail::ToJson(*parameters) : nlohmann::ordered_json();
    if (!eventId.empty())
        line["id"] = eventId;
    m_Sink.Append(line.dump());
}

}  // namespace Engine
