/*
 * Holds a duration as one signed tick count, with the unit constants that the date-time code
 * shares for its own arithmetic.
 */
#pragma once
// A signed length of time in 100 ns ticks.

#include <compare>
#include <cstdint>

namespace Engine {

class TimeSpan {
public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    // The constants build on 64-bit values, since a day's 864'000'000'000 ticks would not fit in
    // 32 bits.
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : m_Ticks(ticks) {}
    static constexpr TimeSpan FromHours(std::int64_t hours) { return TimeSpan(hours * TicksPerHour); }
    static constexpr TimeSpan FromDays(std::int64_t days) { return TimeSpan(days * TicksPerDay); }

    constexpr std::int64_t Ticks() const { return m_Ticks; }
    /// Whole days, truncated toward zero (-1.5 days gives -1).
    constexpr std::int64_t Days() const { return m_Ticks / TicksPerDay; }
    // Dividing as double keeps the fraction: 15'000'000 ticks give 1.5.
    constexpr double TotalSeconds() const { return static_cast<double>(m_Ticks) / TicksPerSecond; }

    // The defaulted comparison also supplies ==, both working on the tick count.
    constexpr auto operator<=>(const TimeSpan&) const = default;

private:
    std::int64_t m_Ticks = 0;
};

}  // namespace Engine
