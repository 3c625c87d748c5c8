#pragma once
// Splits a number of seconds into days, hours, minutes and seconds for countdown texts.

#include <cstdint>
#include <string>

namespace Qarn {

class ITimeService {
public:
    virtual ~ITimeService() = default;
    /// Replaces the whole split.
    virtual void SetTotalSeconds(std::int32_t seconds) = 0;
    virtual std::int32_t GetSeconds() const = 0;
    virtual std::int32_t GetMinutes() const = 0;
    virtual std::int32_t GetHours() const = 0;
    /// The groups from the largest non-zero one down to the seconds, joined by ":" or " : ".
    virtual std::string GetTimeString(bool withSpace) const = 0;
};

}  // namespace Qarn
