/*
 * Checks date arithmetic in ticks, conversion to and from Unix seconds and local time, whole days
 * of a time span, and strict parsing of integers from text. Expected values are fixed, so results
 * depend on neither the date nor the machine's zone. The tests that need a local zone hold a
 * ZoneScope for their whole body, because the zone is an environment variable shared by the
 * process. Such tests must not run in parallel threads of one process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/datetime/DateTime.h"
#include "platform/datetime/IntegerText.h"

using Engine::DateTime;
using Engine::DateTimeKind;
using Engine::TimeSpan;

namespace {

// Pins the process's time zone for one test and puts the previous one back afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        // The old value is copied before setenv runs, since the pointer from getenv may no longer
        // be valid after the environment changes.
        if (const char* old = std::getenv("TZ"))
            m_Old = old, m_HadOld = true;
        setenv("TZ", zone, 1);
        // The C library caches the zone rules; tzset makes it read TZ again, here and after the
        // restore.
        tzset();
    }
    ~ZoneScope() {
        if (m_HadOld)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_Old;
    // Tells a TZ that was unset from one set to empty text, which m_Old alone cannot do.
    bool m_HadOld = false;
};

}  // namespace

TEST(DateTime, TicksCountFromTheYearOne) {
    EXPECT_EQ(DateTime(1, 1, 1).Ticks(), 0);
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    // The largest value is the last tick inside the final second, hence one second less one tick
    // is added.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59).Ticks() + TimeSpan::TicksPerSecond - 1, DateTime::MaxTicks);
    // A known value: 2024-03-10 15:00:00.
    EXPECT_EQ(DateTime(2024, 3, 10, 15, 0, 0).Ticks(), 638456796000000000);
}

TEST(DateTime, CalendarFieldsRoundTrip) {
    const DateTime leap(2024, 2, 29, 23, 58, 7, DateTimeKind::Utc);
    EXPECT_EQ(leap.Year(), 2024);
    EXPECT_EQ(leap.Month(), 2);
    EXPECT_EQ(leap.Day(), 29);
    EXPECT_EQ(leap.Hour(), 23);
    EXPECT_EQ(leap.Minute(), 58);
    EXPECT_EQ(leap.Second(), 7);
    EXPECT_EQ(leap.Kind(), DateTimeKind::Utc);
    // Equality looks at ticks and not at the kind: a Utc value here and a Local one in the zone
    // test both equal values built without a kind. That is why Kind is checked separately.
    EXPECT_EQ(leap.Date(), DateTime(2024, 2, 29));
    EXPECT_EQ(leap.Date().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(leap.ToString(), "02/29/2024 23:58:07");
}

TEST(DateTime, DayOfYearCountsFromTheFirstOfJanuary) {
    EXPECT_EQ(DateTime(2024, 1, 1).DayOfYear(), 1);
    // 31 days of January plus 29 give 60; the noon hour must not push the count up.
    EXPECT_EQ(DateTime(2024, 2, 29, 12).DayOfYear(), 60);
    EXPECT_EQ(DateTime(2024, 12, 31, 23, 59, 59).DayOfYear(), 366);
    EXPECT_EQ(DateTime(2025, 12, 31).DayOfYear(), 365);
    EXPECT_EQ(DateTime(1, 1, 1).DayOfYear(), 1);
}

TEST(DateTime, RejectsValuesOutsideTheRange) {
    // Constructors throw on bad input, whereas FromTicks, Add and FromUnixSeconds report it
    // through an empty result.
    EXPECT_THROW(DateTime(2023, 2, 29), std::out_of_range);
    EXPECT_THROW(DateTime(10000, 1, 1), std::out_of_range);
    EXPECT_THROW(DateTime(0, 12, 31), std::out_of_range);
    EXPECT_THROW(DateTime(2024, 1, 1, 24), std::out_of_range);
    EXPECT_THROW(DateTime(-1), std::out_of_range);
    EXPECT_FALSE(DateTime::FromTicks(DateTime::MaxTicks + 1));
    EXPECT_TRUE(DateTime::FromTicks(DateTime::MaxTicks));
    // Midnight of the last day plus 24 hours lands exactly one tick past MaxTicks.
    EXPECT_FALSE(DateTime(9999, 12, 31).Add(TimeSpan::FromDays(1)));
    EXPECT_FALSE(DateTime(1, 1, 1).Add(TimeSpan(-1)));
}

TEST(DateTime, UnixSecondsCoverExactlyTheRange) {
    EXPECT_EQ(DateTime::FromUnixSeconds(0)->Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(DateTime::FromUnixSeconds(0)->Kind(), DateTimeKind::Utc);
    EXPECT_EQ(*DateTime::FromUnixSeconds(-62135596800), DateTime(1, 1, 1));
    EXPECT_EQ(*DateTime::FromUnixSeconds(253402300799), DateTime(9999, 12, 31, 23, 59, 59));
    EXPECT_FALSE(DateTime::FromUnixSeconds(253402300800));
    EXPECT_FALSE(DateTime::FromUnixSeconds(-62135596801));
    // The extremes would overflow 64 bits if scaled to ticks before the range check.
    EXPECT_FALSE(DateTime::FromUnixSeconds(INT64_MAX));
    EXPECT_FALSE(DateTime::FromUnixSeconds(INT64_MIN));
}

TEST(DateTime, LocalTimeFollowsTheSystemZoneWithDaylightSaving) {
    // POSIX zone strings count hours west of UTC as positive, so -1 is one hour east. Summer time
    // runs from the last Sunday of March to the last Sunday of October, making noon UTC 13:00 in
    // January and 14:00 in July.
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const DateTime winter(2024, 1, 15, 12, 0, 0, DateTimeKind::Utc);
    const DateTime summer(2024, 7, 15, 12, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(winter.ToLocalTime(), DateTime(2024, 1, 15, 13, 0, 0));
    EXPECT_EQ(winter.ToLocalTime().Kind(), DateTimeKind::Local);
    EXPECT_EQ(summer.ToLocalTime(), DateTime(2024, 7, 15, 14, 0, 0));
    EXPECT_EQ(summer.ToLocalTime().ToUniversalTime(), summer);
    EXPECT_EQ(summer.ToLocalTime().ToUniversalTime().Kind(), DateTimeKind::Utc);
    // Converting a value already of the target kind changes nothing.
    EXPECT_EQ(summer.ToUniversalTime(), summer);
    EXPECT_EQ(summer.ToLocalTime().ToLocalTime(), summer.ToLocalTime());
}

TEST(DateTime, ConversionsClampAtTheEndsOfTheRange) {
    ZoneScope zone("XYZ-5");  // five hours east of UTC all year
    // Five hours more would pass MaxTicks, and local tick 0 would fall five hours below zero in
    // UTC; both stop at the limit.
    const DateTime last(DateTime::MaxTicks, DateTimeKind::Utc);
    EXPECT_EQ(last.ToLocalTime().Ticks(), DateTime::MaxTicks);
    EXPECT_EQ(DateTime(0, DateTimeKind::Local).ToUniversalTime().Ticks(), 0);
}

TEST(DateTime, NowIsLocalAndUtcNowIsUtc) {
    ZoneScope zone("XYZ-5");
    const DateTime utc = DateTime::UtcNow();
    const DateTime local = DateTime::Now();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    // Subtraction uses the raw ticks of both kinds, so the offset shows up as 18000 seconds. The
    // 60 seconds allow for time passing between the two clock readings.
    EXPECT_NEAR((local - utc).TotalSeconds(), 5 * 3600, 60);
}

TEST(TimeSpan, WholeDaysTruncateTowardZero) {
    EXPECT_EQ(TimeSpan::FromHours(18).Days(), 0);
    EXPECT_EQ(TimeSpan::FromHours(-12).Days(), 0);
    // -36 hours is -1.5 days, which gives -1; rounding down would give -2.
    EXPECT_EQ(TimeSpan::FromHours(-36).Days(), -1);
    EXPECT_EQ(TimeSpan::FromHours(200).Days(), 8);
    EXPECT_EQ((DateTime(2024, 3, 18, 16, 0, 0) - DateTime(2024, 3, 10, 15, 0, 0)).Days(), 8);
}

TEST(IntegerText, ParsesTheStandardSigned64BitForm) {
    struct Case {
        const char* text;
        // Empty means the text must be rejected.
        std::optional<std::int64_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"1700000000", 1700000000},
        {"  42\r\n", 42},
        {"\t+7 ", 7},
        {"-5", -5},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"1.5", std::nullopt},
        {"--1", std::nullopt},
    };
    // Comparing optionals covers both outcomes: two empty ones are equal, and a parsed number
    // never equals an empty one.
    for (const Case& c : cases)
        EXPECT_EQ(Engine::TryParseInt64(c.text), c.value) << "text: '" << c.text << "'";
}
