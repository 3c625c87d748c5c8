#pragma once
// The logging analytics backend of the development host and of test builds: every event and user
// property is written to the log at information level, nothing is sent. It also keeps the newest
// events and user properties it was handed, values and parameters included, for tools and tests that
// need what the log leaves out.

#include <cstddef>
#include <deque>
#include <string>
#include <utility>

#include "services/analytics/AnalyticEventData.h"
#include "services/analytics/IAnalyticEvent.h"

namespace Qarn {

class AnalyticEventMock final : public IAnalyticEvent {
public:
    /// How many events, and how many user properties, are kept; older ones are dropped first.
    static constexpr std::size_t kKept = 256;

    void Init() override {}
    void PushCachedEvents() override {}
    /// Logs "AnalyticMockEvent: " + name, then "Param key: " and "Param value: " lines per entry of a
    /// non-null map, in the map's order (a null value as an empty text). The value is not logged.
    void PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) override;
    /// Logs "AnalyticMock SetUserProperty: " + name + "; " + property.
    void SetUserProperty(const std::string& name, const std::string& property) override;

    /// The newest events, oldest first; each `param` is a copy of the map as it was when pushed (never
    /// null: an empty map for none).
    const std::deque<AnalyticEventData>& Pushed() const { return m_Pushed; }
    /// The newest user properties as (name, property), oldest first.
    const std::deque<std::pair<std::string, std::string>>& UserProperties() const { return m_UserProperties; }

private:
    std::deque<AnalyticEventData> m_Pushed;
    std::deque<std::pair<std::string, std::string>> m_UserProperties;
};

}  // namespace Qarn
