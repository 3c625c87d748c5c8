#pragma once
// A calendar moment in 100 ns ticks since 0001-01-01 00:00:00 (proleptic Gregorian calendar), with a
// kind that says whether it is UTC, the device's local time or unspecified. The range is the years 1
// to 9999. Local time follows the system's time zone (the TZ environment variable, else the system
// default), daylight saving time included.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/datetime/TimeSpan.h"

namespace Engine {

enum class DateTimeKind : std::uint8_t { Unspecified, Utc, Local };

class DateTime {
public:
    static constexpr std::int64_t MinTicks = 0;
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;      // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01 00:00:00

    /// 0001-01-01 00:00:00, unspecified: the "empty" date-time.
    constexpr DateTime() = default;
    /// Throws std::out_of_range outside [MinTicks, MaxTicks].
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    /// From calendar fields; throws std::out_of_range for a field outside its range or a day the month lacks.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
             DateTimeKind kind = DateTimeKind::Unspecified);

    /// Nothing outside the range.
    static std::optional<DateTime> FromTicks(std::int64_t ticks,
                                             DateTimeKind kind = DateTimeKind::Unspecified);
    /// The UTC moment `seconds` after 1970-01-01 00:00:00 UTC; nothing outside the range.
    static std::optional<DateTime> FromUnixSeconds(std::int64_t seconds);
    /// The system clock, in UTC and in local time.
    static DateTime UtcNow();
    static DateTime Now();

    constexpr std::int64_t Ticks() const { return m_Ticks; }
    constexpr DateTimeKind Kind() const { return m_Kind; }
    /// Midnight of the same calendar date, same kind.
    DateTime Date() const;
    int Year() const;
    int Month() const;
    int Day() const;
    /// 1 to 366.
    int DayOfYear() const;
    int Hour() const;
    int Minute() const;
    int Second() const;
    int Millisecond() const;

    /// UTC (or unspecified, read as UTC) to local time; local stays as it is. Clamped to the range.
    DateTime ToLocalTime() const;
    /// Local (or unspecified, read as local) to UTC; UTC stays as it is. Clamped to the range.
    DateTime ToUniversalTime() const;

    /// Nothing when the result leaves the range. The kind is kept.
    std::optional<DateTime> Add(TimeSpan span) const;
    /// The span between two moments, by ticks alone (kinds are not reconciled).
    constexpr TimeSpan operator-(const DateTime& other) const { return TimeSpan(m_Ticks - other.m_Ticks); }

    /// Moments compare by ticks alone, whatever their kinds.
    constexpr bool operator==(const DateTime& other) const { return m_Ticks == other.m_Ticks; }
    constexpr auto operator<=>(const DateTime& other) const { return m_Ticks <=> other.m_Ticks; }

    /// The default text form, "MM/dd/yyyy HH:mm:ss" ("03/10/2024 15:00:00").
    std::string ToString() const;

private:
    std::int64_t m_Ticks = 0;
    DateTimeKind m_Kind = DateTimeKind::Unspecified;
};

}  // namespace Engine
