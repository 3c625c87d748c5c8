#pragma once
// The logging analytics backend of the development host and of test builds: every event and user
// property is written to the log at information level, nothing is sent.

#include "services/analytics/IAnalyticEvent.h"

namespace Qarn {

class AnalyticEventMock final : public IAnalyticEvent {
public:
    void Init() override {}
    void PushCachedEvents() override {}
    /// Logs "AnalyticMockEvent: " + name, then "Param key: " and "Param value: " lines per entry of a
    /// non-null map, in the map's order (a null value as an empty text). The value is not logged.
    void PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) override;
    /// Logs "AnalyticMock SetUserProperty: " + name + "; " + property.
    void SetUserProperty(const std::string& name, const std::string& property) override;
};

}  // namespace Qarn
