#include "services/analytics/FBAnalyticEvent.h"

#include <fmt/format.h>

#include <random>
#include <utility>

#include "platform/core/Log.h"
#include "platform/sdk/SocialSdk.h"

namespace Qarn {

// Events left by earlier runs enter the cache with their old ids, so a repeated send carries the
// same id as the first.
FBAnalyticEvent::FBAnalyticEvent(OutboxLimits limits) : m_Outbox("Social", limits) {
    std::random_device entropy;
    m_RunId = fmt::format("{:08x}{:08x}", entropy(), entropy());
    for (auto& [sequence, stored] : m_Outbox.Events())
        m_ListCachedEvents.push_back({.eventName = stored.name,
                                      .value = stored.value,
                                      .param = std::make_shared<AnalyticParams>(std::move(stored.params)),
                                      .id = stored.id,
                                      .outboxSequence = sequence});
}

// The counter starts again in each run; the random 16-digit run part keeps "…-1" of two runs
// apart.
std::string FBAnalyticEvent::NextId() {
    return fmt::format("{}-{}", m_RunId, ++m_EventsNumbered);
}

void FBAnalyticEvent::Send(const AnalyticEventData& event) {
    Engine::Log::Info(fmt::format("Push Facebook Event: {}, {}", event.eventName, event.value));
    Engine::SocialSdk::Current().LogAppEvent(event.eventName, event.value, event.param.get(), event.id);
}

void FBAnalyticEvent::PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) {
    AnalyticEventData event{
        .eventName = eventName, .value = value, .param = std::move(param), .id = NextId()};
    if (Engine::SocialSdk::Current().IsInitialized()) {
        Send(event);
        return;
    }
    Engine::Log::Info("Push Facebook Event Failed: " + eventName);
    event.outboxSequence =
        m_Outbox.Append({event.id, eventName, value, event.param ? *event.param : AnalyticParams{}});
    // The cache itself has no bound: an event the outbox dropped to keep its own still goes out in this
    // run, and only a kill before then loses it.
    m_ListCachedEvents.push_back(std::move(event));
}

void FBAnalyticEvent::PushCachedEvents() {
    if (!Engine::SocialSdk::Current().IsInitialized() || m_ListCachedEvents.empty())
        return;
    Engine::Log::Info(fmt::format("Push Facebook CachedEvents: {}", m_ListCachedEvents.size()));
    // Taken out first: with the SDK up, none of them is cached again.
    std::vector<AnalyticEventData> cached = std::exchange(m_ListCachedEvents, {});
    // Each event leaves the outbox only after its send, so an interruption partway keeps the rest
    // stored.
    for (const AnalyticEventData& event : cached) {
        Send(event);
        m_Outbox.Remove(event.outboxSequence);
    }
}

}  // namespace Qarn
