#pragma once
// An analytics backend. The services controller keeps an ordered list of them and hands every event
// and user property to each. Main thread only.

#include <memory>
#include <string>

#include "platform/sdk/SdkValue.h"

namespace Qarn {

/// One parameter value: a 32-bit integer, a float, a text (or another SdkValue alternative).
using AnalyticValue = Engine::SdkValue;
using AnalyticParams = Engine::SdkParameters;
/// An event's parameter map, shared: a backend that holds an event back keeps the very map it was
/// given, so later changes to it show when the event is sent. Null for no map.
using AnalyticParamsPtr = std::shared_ptr<AnalyticParams>;

class IAnalyticEvent {
public:
    virtual ~IAnalyticEvent() = default;

    /// Prepares the backend; called once, after every backend is in the controller's list.
    virtual void Init() = 0;
    /// Sends whatever the backend has held back.
    virtual void PushCachedEvents() = 0;
    /// Reports one event; `param` may be null.
    virtual void PushEvent(const std::string& eventName, float value, AnalyticParamsPtr param) = 0;
    virtual void SetUserProperty(const std::string& name, const std::string& property) = 0;
};

}  // namespace Qarn
