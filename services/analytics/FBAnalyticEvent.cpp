#include "services/analytics/FBAnalyticEvent.h"

#include <fmt/format.h>

#include <utility>

#include "platform/core/Log.h"
#include "platform/sdk/SocialSdk.h"

namespace Qarn {

void FBAnalyticEvent::PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) {
    Engine::SocialSdk& sdk = Engine::SocialSdk::Current();
    if (!sdk.IsInitialized()) {
        Engine::Log::Info("Push Facebook Event Failed: " + eventName);
        m_ListCachedEvents.push_back({eventName, value, std::move(param)});
        return;
    }
    Engine::Log::Info(fmt::format("Push Facebook Event: {}, {}", eventName, value));
    sdk.LogAppEvent(eventName, value, param.get());
}

void FBAnalyticEvent::PushCachedEvents() {
    if (!Engine::SocialSdk::Current().IsInitialized() || m_ListCachedEvents.empty())
        return;
    Engine::Log::Info(fmt::format("Push Facebook CachedEvents: {}", m_ListCachedEvents.size()));
    // Taken out first: with the SDK up, none of them is cached again.
    std::vector<AnalyticEventData> cached = std::exchange(m_ListCachedEvents, {});
    for (AnalyticEventData& event : cached)
        PushEvent(event.eventName, event.value, std::move(event.param));
}

}  // namespace Qarn
