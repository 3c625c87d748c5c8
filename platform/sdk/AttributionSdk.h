#pragma once
// The simulated attribution SDK, one per world: an app identifier, its own log level, attribution
// retrieval, an initialisation that completes after a latency, and its standard events (ad view,
// achievement, purchase). Events are appended as JSON lines to "attribution_events.jsonl" in the data
// directory; events sent before the SDK is up wait and are written when it comes up.
//
// Settings (Engine::Settings):
//   sdk.attribution.init_latency  seconds of real time from Initialize to initialised (0.2)
//   sdk.attribution.result        the attribution data retrieved after initialisation
//                                 ("{\"attribution\":\"false\"}", an organic install)

#include <optional>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/sdk/JsonLinesSink.h"
#include "platform/sdk/SdkTimers.h"

namespace Engine {

/// The SDK's own message levels, quietest first.
enum class AttributionLogLevel { None, Error, Warn, Info, Debug, Trace };
enum class AttributionEventType { AdView, Achievement, Purchase };

/// One standard event. `name` and `price` are written only when set.
struct AttributionEvent {
    AttributionEventType type = AttributionEventType::AdView;
    std::string name;
    std::optional<double> price;
};

class AttributionSdk final : public WorldSystem {
public:
    static constexpr const char* kSinkFileName = "attribution_events.jsonl";

    explicit AttributionSdk(World& world);

    /// The SDK of the current world (created on first use).
    static AttributionSdk& Current();

    void SetAppId(std::string appId) { m_AppId = std::move(appId); }
    const std::string& AppId() const { return m_AppId; }
    /// Messages of the SDK itself (to the engine log) at this level or quieter pass; default Error.
    void SetLogLevel(AttributionLogLevel level) { m_LogLevel = level; }
    AttributionLogLevel LogLevel() const { return m_LogLevel; }
    void SetRetrieveAttribution(bool retrieve) { m_RetrieveAttribution = retrieve; }
    bool RetrievesAttribution() const { return m_RetrieveAttribution; }

    /// Starts the SDK; it reports itself initialised after the init latency. Without an app id it
    /// logs an error and never starts. Later calls do nothing.
    void Initialize();
    bool IsInitialized() const { return m_Initialized; }
    /// The retrieved attribution data; empty until initialised with retrieval on.
    const std::string& Attribution() const { return m_Attribution; }

    /// Sends one standard event (kept until the SDK is initialised).
    void SendEvent(const AttributionEvent& event);

    /// The type's name as the SDK writes it: "Ad View", "Achievement", "Purchase".
    static const char* EventTypeName(AttributionEventType type);

private:
    void SdkLog(AttributionLogLevel level, const std::string& message) const;
    void Write(const AttributionEvent& event);

    SdkTimers m_Timers;
    JsonLinesSink m_Sink{kSinkFileName};
    std::string m_AppId;
    AttributionLogLevel m_LogLevel = AttributionLogLevel::Error;
    bool m_RetrieveAttribution = false;
    bool m_Started = false;
    bool m_Initialized = false;
    std::string m_Attribution;
    std::vector<AttributionEvent> m_Waiting;
};

}  // namespace Engine
