/*
 * Splits a total once and keeps the parts; the text methods only read them and decide which group
 * comes first.
 */
#include "services/time/TimeModule.h"

#include <fmt/format.h>

namespace Qarn {

void TimeModule::SetTotalSeconds(std::int32_t s) {
    totalSeconds = s;
    days = s / 86400;
    // Takes whole days out of the total hours: 90061 seconds are 25 hours, less 1 day, leaving 1.
    hours = s / 3600 - days * 24;
    minutes = (s % 3600) / 60;
    seconds = s % 60;
}

std::string TimeModule::Group(std::int32_t value) const {
    // The "00" number format: the magnitude padded to two digits, the sign in front.
    const std::int64_t wide = value;
    // Negated in 64 bits, because the smallest int32 has no positive counterpart in 32.
    return wide < 0 ? fmt::format("-{:02}", -wide) : fmt::format("{:02}", wide);
}

std::string TimeModule::GetTimeString(bool withSpace) const {
    const std::string& sep = withSpace ? split2 : split;
    // Once a group is shown, all smaller ones follow even when zero: 3600 reads "01:00:00".
    if (days > 0)
        return Group(days) + sep + Group(hours) + sep + Group(minutes) + sep + Group(seconds);
    if (hours > 0)
        return Group(hours) + sep + Group(minutes) + sep + Group(seconds);
    if (minutes > 0)
        return Group(minutes) + sep + Group(seconds);
    return Group(seconds);
}

std::string TimeModule::GetTimeStringMin3(bool withSpace) const {
    const std::string& sep = withSpace ? split2 : split;
    if (days > 0)
        return Group(days) + sep + Group(hours) + sep + Group(minutes) + sep + Group(seconds);
    // 65 seconds read "00:01:05" here, but "01:05" from GetTimeString.
    return Group(hours) + sep + Group(minutes) + sep + Group(seconds);
}

}  // namespace Qarn
