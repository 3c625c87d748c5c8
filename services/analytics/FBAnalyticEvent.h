#pragma once
// The social SDK's analytics backend (Engine::SocialSdk app events). Events pushed while the SDK is
// not initialised are cached in memory, in order and without limit, and sent by a later
// PushCachedEvents once it is; an event pushed after the SDK came up goes out at once, ahead of older
// cached ones. User properties are not sent.

#include <vector>

#include "services/analytics/AnalyticEventData.h"
#include "services/analytics/IAnalyticEvent.h"

namespace Qarn {

class FBAnalyticEvent final : public IAnalyticEvent {
public:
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

private:
    std::vector<AnalyticEventData> m_ListCachedEvents;
};

}  // namespace Qarn
