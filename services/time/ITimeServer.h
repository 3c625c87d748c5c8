#pragma once
// The server clock: the last time-server answer, or the device clock when there is none.

#include <functional>
#include <string>

#include "platform/datetime/DateTime.h"
#include "services/time/TimeCheckType.h"

namespace Qarn {

class ITimeServer {
public:
    virtual ~ITimeServer() = default;
    /// Takes effect from the next request.
    virtual void SetCheckType(TimeCheckType checkType) = 0;
    /// Starts one more polling task that asks for the time every `delayTime` seconds of real time and
    /// reports each completed request to `callback` (may be none).
    virtual void RequestTimeAuto(float delayTime, std::function<void(bool)> callback) = 0;
    /// Starts one request; does nothing (and does not call back) while one is in flight.
    virtual void RequestTimeNow(std::function<void(bool)> callback) = 0;
    /// A request has succeeded and no request has started since.
    virtual bool IsHaveTimeNow() const = 0;
    /// The last good answer in local time, else the device's local time now.
    virtual Engine::DateTime GetTimeNowToLocal() const = 0;
    /// The last good answer in UTC, else the device's local time now.
    virtual Engine::DateTime GetTimeNow() const = 0;
    /// The endpoint of the next request.
    virtual void SetServerURL(std::string url) = 0;
};

}  // namespace Qarn
