#pragma once
// The social SDK's analytics backend (Engine::SocialSdk app events). Events pushed while the SDK is
// not initialised are cached, in order, and sent by a later PushCachedEvents once it is; an event
// pushed after the SDK came up goes out at once, ahead of older cached ones. User properties are not
// sent.
//
// The cache is also kept on disk, in an outbox in the preference store (AnalyticsOutbox, named
// "Social"): a cached event survives a killed app and is sent, in order, by the next run, before that
// run's own cached events. Every event carries an id, unique over every run of the install, that the
// SDK records with it, so that an event sent twice (a kill between its delivery and the next save)
// shows as a duplicate. The cache in memory has no size limit within a run and loses no event while
// the app runs; the outbox keeps its own bound (its oldest go first), so an event it dropped still goes
// out from the cache in this run and only a kill before then loses it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/analytics/AnalyticEventData.h"
#include "services/analytics/AnalyticsOutbox.h"
#include "services/analytics/IAnalyticEvent.h"

namespace Qarn {

class FBAnalyticEvent final : public IAnalyticEvent {
public:
    /// Takes up the events that earlier runs left in the outbox.
    explicit FBAnalyticEvent(OutboxLimits limits = {});

    /// Does nothing.
    void Init() override {}
    /// Replays and clears the cache when the SDK is initialised and the cache holds events; otherwise
    /// does nothing and keeps the cache.
    void PushCachedEvents() override;
    /// Sends the event (value as the amount to sum, map unchanged) or caches it while the SDK is not up.
    void PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) override;
    /// Does nothing.
    void SetUserProperty(const std::string&, const std::string&) override {}

    const std::vector<AnalyticEventData>& CachedEvents() const { return m_ListCachedEvents; }
    const AnalyticsOutbox& Outbox() const { return m_Outbox; }

private:
    std::string NextId();
    void Send(const AnalyticEventData& event);

    AnalyticsOutbox m_Outbox;
    std::vector<AnalyticEventData> m_ListCachedEvents;
    std::string m_RunId;  // random, one per backend: ids never repeat across runs
    std::uint64_t m_EventsNumbered = 0;
};

}  // namespace Qarn
