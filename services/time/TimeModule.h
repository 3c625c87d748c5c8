#pragma once
// Countdown texts: 3725 seconds read "01:02:05", or "01 : 02 : 05" with spaces.

#include <cstdint>
#include <string>

#include "services/time/ITimeService.h"

namespace Qarn {

class TimeModule final : public ITimeService {
public:
    /// Integer division truncates toward zero and remainders keep the sign of `seconds`, so -5 gives
    /// seconds -5.
    void SetTotalSeconds(std::int32_t seconds) override;
    std::int32_t GetSeconds() const override { return seconds; }
    std::int32_t GetMinutes() const override { return minutes; }
    std::int32_t GetHours() const override { return hours; }
    /// days:hours:minutes:seconds, leaving out leading groups that are 0 or less (seconds always stay).
    std::string GetTimeString(bool withSpace) const override;
    /// Like GetTimeString, but hours, minutes and seconds always appear.
    std::string GetTimeStringMin3(bool withSpace) const;

    std::int64_t totalSeconds = 0;
    std::int32_t days = 0;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    std::int32_t seconds = 0;
    std::string format = "00";  // every group has at least two digits, a minus sign before negatives
    std::string split = ":";
    std::string split2 = " : ";

private:
    std::string Group(std::int32_t value) const;
};

}  // namespace Qarn
