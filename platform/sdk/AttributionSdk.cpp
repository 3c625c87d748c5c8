/*
 * Holds attribution events in memory until start-up completes, then writes them as JSON lines.
 * Initialize arms a timer whose callback raises m_Initialized, the flag SendEvent tests, and
 * drains the queue through the same Write that later events use, so early events keep their
 * sending order. Without a successful Initialize the queue just grows.
 */
#include "platform/sdk/AttributionSdk.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace Engine {

AttributionSdk::AttributionSdk(World& world) : m_Timers(world, "AttributionSdk") {}

AttributionSdk& AttributionSdk::Current() {
    return World::Current().GetSystem<AttributionSdk>();
}

const char* AttributionSdk::EventTypeName(AttributionEventType type) {
    switch (type) {
        case AttributionEventType::AdView:
            return "Ad View";
        case AttributionEventType::Achievement:
            return "Achievement";
        case AttributionEventType::Purchase:
            return "Purchase";
    }
    return "Unknown";
}

void AttributionSdk::SdkLog(AttributionLogLevel level, const std::string& message) const {
    // Levels compare by enum order: at the default Error (1), an Info message (3) is dropped, and
    // at None (0) even errors are.
    if (level > m_LogLevel || level == AttributionLogLevel::None)
        return;
    const std::string line = "AttributionSdk: " + message;
    if (level == AttributionLogLevel::Error)
        Log::Error(line);
    else if (level == AttributionLogLevel::Warn)
        Log::Warning(line);
    else
        Log::Info(line);
}

void AttributionSdk::Initialize() {
    if (m_AppId.empty()) {
        // Refusing to start is reported whatever the SDK's own level: the app is misconfigured.
        Log::Error("AttributionSdk: Initialize without an app id; the SDK stays uninitialised");
        return;
    }
    // Tested after the app id, so a refused call can be repeated once the id is set; m_Started
    // rises before the latency ends, so a second call cannot arm a second timer.
    if (m_Started)
        return;
    m_Started = true;
    m_Timers.After(Settings::GetDouble("sdk.attribution.init_latency", 0.2), [this] {
        m_Initialized = true;
        SdkLog(AttributionLogLevel::Info, "initialised for app " + m_AppId);
        // Read when the timer fires, so SetRetrieveAttribution still counts during the latency.
        if (m_RetrieveAttribution) {
            m_Attribution = Settings::GetString("sdk.attribution.result", R"({"attribution":"false"})");
            SdkLog(AttributionLogLevel::Debug, "attribution retrieved: " + m_Attribution);
        }
        std::vector<AttributionEvent> waiting;
        waiting.swap(m_Waiting);
        for (const AttributionEvent& event : waiting)
            Write(event);
    });
}

void AttributionSdk::SendEvent(const AttributionEvent& event) {
    if (!m_Initialized) {
        m_Waiting.push_back(event);
        return;
    }
    Write(event);
}

void AttributionSdk::Write(const AttributionEvent& event) {
    nlohmann::ordered_json line;
    line["time"] = SinkTimestamp();
    line["appId"] = m_AppId;
    line["type"] = EventTypeName(event.type);
    if (!event.name.empty())
        line["name"] = event.name;
    // Tests presence, not value: a price of 0 is still written.
    if (event.price)
        line["price"] = *event.price;
    m_Sink.Append(line.dump());
    SdkLog(AttributionLogLevel::Debug, std::string("event sent: ") + EventTypeName(event.type));
}

}  // namespace Engine
