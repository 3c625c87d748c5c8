/*
 * Calendar arithmetic on one signed 64-bit count of 100 ns ticks that starts at year 1. Calendar
 * fields are worked out from that count whenever they are asked for, the date parts through
 * std::chrono's calendar and the time of day by division and remainder. Since the constructors
 * refuse a count outside the range, ticks are never negative here and plain truncating division is
 * enough, except for moments counted from 1970. Conversions between UTC and local time ask the C
 * library for the zone's offset at that moment, and clamp the result where the constructor would
 * throw.
 */
#include "platform/datetime/DateTime.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <stdexcept>

namespace Engine {

namespace {

using namespace std::chrono;

// Days from 0001-01-01 to 1970-01-01, the epoch of sys_days.
constexpr std::int64_t kDaysToUnixEpoch = 719'162;

// Rounds toward minus infinity, where C++ division rounds toward zero. One tick before 1970 is -1
// / 10'000'000, which truncates to 0 with remainder -1; the signs differ, so the result becomes
// -1, the second that really holds that tick.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

year_month_day CalendarDate(std::int64_t ticks) {
    const std::int64_t dayCount = ticks / TimeSpan::TicksPerDay;
    return year_month_day{sys_days{std::chrono::days{dayCount - kDaysToUnixEpoch}}};
}

// Lets a shifted time near either end of the range stop at the bound instead of making the
// constructor throw.
std::int64_t Clamp(std::int64_t ticks) {
    if (ticks < DateTime::MinTicks)
        return DateTime::MinTicks;
    if (ticks > DateTime::MaxTicks)
        return DateTime::MaxTicks;
    return ticks;
}

// The zone's offset from UTC, in seconds, at the UTC moment `utcSeconds` (seconds since 1970).
std::int64_t LocalOffsetAtUtc(std::int64_t utcSeconds) {
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return 0;
    return local.tm_gmtoff;
}

// The zone's offset from UTC, in seconds, for the local wall-clock reading `localSeconds` (seconds
// since 1970 as if the wall clock were UTC). mktime settles readings that daylight saving time skips
// or repeats.
std::int64_t LocalOffsetAtLocal(std::int64_t localSeconds) {
    const std::time_t wall = static_cast<std::time_t>(localSeconds);
    std::tm fields{};
    if (!gmtime_r(&wall, &fields))
        return 0;
    // A negative value leaves it to mktime to decide whether daylight saving time applies.
    fields.tm_isdst = -1;
    const std::time_t utc = std::mktime(&fields);
    // In a zone one hour ahead of UTC, the reading 3600 (01:00) is the UTC moment 0, so the offset
    // is 3600.
    return static_cast<std::int64_t>(localSeconds - utc);
}

}  // namespace

DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : m_Ticks(ticks), m_Kind(kind) {
    if (ticks < MinTicks || ticks > MaxTicks)
        throw std::out_of_range("DateTime ticks out of range");
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : m_Kind(kind) {
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // The plain ints are tested as well because the chrono types hold narrower values; ok() then
    // refuses a day the month lacks, such as 30 February.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || !date.ok())
        throw std::out_of_range("DateTime date out of range");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw std::out_of_range("DateTime time of day out of range");
    // 1970-01-01 is day 0 for sys_days and so day 719'162 here; times TicksPerDay that gives
    // exactly UnixEpochTicks.
    const std::int64_t dayCount = sys_days{date}.time_since_epoch().count() + kDaysToUnixEpoch;
    m_Ticks = dayCount * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
              minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond;
}

std::optional<DateTime> DateTime::FromTicks(std::int64_t ticks, DateTimeKind kind) {
    if (ticks < MinTicks || ticks > MaxTicks)
        return std::nullopt;
    return DateTime(ticks, kind);
}

std::optional<DateTime> DateTime::FromUnixSeconds(std::int64_t seconds) {
    // Checked before multiplying so that no product overflows.
    constexpr std::int64_t kMinSeconds = -UnixEpochTicks / TimeSpan::TicksPerSecond;
    // The division drops the last fraction of a second, so the largest accepted value is
    // 253'402'300'799, which is 9999-12-31 23:59:59.
    constexpr std::int64_t kMaxSeconds = (MaxTicks - UnixEpochTicks) / TimeSpan::TicksPerSecond;
    if (seconds < kMinSeconds || seconds > kMaxSeconds)
        return std::nullopt;
    return DateTime(UnixEpochTicks + seconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTime::UtcNow() {
    const auto since = duration_cast<duration<std::int64_t, std::ratio<1, 10'000'000>>>(
        system_clock::now().time_since_epoch());
    return DateTime(Clamp(UnixEpochTicks + since.count()), DateTimeKind::Utc);
}

DateTime DateTime::Now() {
    return UtcNow().ToLocalTime();
}

DateTime DateTime::Date() const {
    return DateTime(m_Ticks - m_Ticks % TimeSpan::TicksPerDay, m_Kind);
}

int DateTime::Year() const {
    return static_cast<int>(CalendarDate(m_Ticks).year());
}
int DateTime::Month() const {
    return static_cast<int>(static_cast<unsigned>(CalendarDate(m_Ticks).month()));
}
int DateTime::Day() const {
    return static_cast<int>(static_cast<unsigned>(CalendarDate(m_Ticks).day()));
}
int DateTime::DayOfYear() const {
    // The difference counts whole days since 1 January, hence the added one: 1 February is 31 days
    // later and gives 32.
    return static_cast<int>((*this - DateTime(Year(), 1, 1, 0, 0, 0, m_Kind)).Days()) + 1;
}
int DateTime::Hour() const {
    return static_cast<int>(m_Ticks / TimeSpan::TicksPerHour % 24);
}
int DateTime::Minute() const {
    return static_cast<int>(m_Ticks / TimeSpan::TicksPerMinute % 60);
}
int DateTime::Second() const {
    return static_cast<int>(m_Ticks / TimeSpan::TicksPerSecond % 60);
}
int DateTime::Millisecond() const {
    return static_cast<int>(m_Ticks / TimeSpan::TicksPerMillisecond % 1000);
}

DateTime DateTime::ToLocalTime() const {
    if (m_Kind == DateTimeKind::Local)
        return *this;
    // Only the offset lookup uses whole seconds. The offset is added to the full tick count, so
    // the fraction of a second survives.
    const std::int64_t seconds = FloorDiv(m_Ticks - UnixEpochTicks, TimeSpan::TicksPerSecond);
    const std::int64_t offset = LocalOffsetAtUtc(seconds);
    return DateTime(Clamp(m_Ticks + offset * TimeSpan::TicksPerSecond), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const {
    if (m_Kind == DateTimeKind::Utc)
        return *this;
    const std::int64_t seconds = FloorDiv(m_Ticks - UnixEpochTicks, TimeSpan::TicksPerSecond);
    const std::int64_t offset = LocalOffsetAtLocal(seconds);
    return DateTime(Clamp(m_Ticks - offset * TimeSpan::TicksPerSecond), DateTimeKind::Utc);
}

std::optional<DateTime> DateTime::Add(TimeSpan span) const {
    const std::int64_t delta = span.Ticks();
    // The bound is moved by the span instead of adding first, so a large positive span is refused
    // before the sum could overflow.
    if ((delta > 0 && m_Ticks > MaxTicks - delta) || (delta < 0 && m_Ticks < MinTicks - delta))
        return std::nullopt;
    return DateTime(m_Ticks + delta, m_Kind);
}

std::string DateTime::ToString() const {
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", Month(), Day(), Year(), Hour(), Minute(),
                       Second());
}

}  // namespace Engine
