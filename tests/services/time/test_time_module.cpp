/*
 * Checks how a number of seconds is split into days, hours, minutes and seconds and how the parts
 * are printed. SetTotalSeconds does the split, and the getters and text methods then read its
 * result, so it has to be called first.
 */
#include <gtest/gtest.h>

#include "services/time/TimeModule.h"

using Qarn::TimeModule;

TEST(TimeModule, SplitsSecondsWithTruncationTowardZero) {
    // 90061 is 86400 + 3600 + 60 + 1, one of each part. For a negative total each part that is not
    // zero is negative, so the parts still add up to the total.
    struct Case {
        std::int32_t total;
        std::int32_t days, hours, minutes, seconds;
    } const cases[] = {
        {0, 0, 0, 0, 0},   {59, 0, 0, 0, 59},      {3725, 0, 1, 2, 5},       {90061, 1, 1, 1, 1},
        {-5, 0, 0, 0, -5}, {-3725, 0, -1, -2, -5}, {-90061, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        TimeModule time;
        time.SetTotalSeconds(c.total);
        EXPECT_EQ(time.totalSeconds, c.total);
        EXPECT_EQ(time.days, c.days) << c.total;
        EXPECT_EQ(time.GetHours(), c.hours) << c.total;
        EXPECT_EQ(time.GetMinutes(), c.minutes) << c.total;
        EXPECT_EQ(time.GetSeconds(), c.seconds) << c.total;
    }
}

TEST(TimeModule, PrintsTheGroupsFromTheLargestNonZeroOne) {
    // The Min3 text shows at least hours, minutes and seconds, so 59 becomes "00:00:59". Days are
    // not cut to two digits.
    struct Case {
        std::int32_t total;
        const char* text;
        const char* spaced;
        const char* min3;
    } const cases[] = {
        {3725, "01:02:05", "01 : 02 : 05", "01:02:05"},
        {59, "59", "59", "00:00:59"},
        {61, "01:01", "01 : 01", "00:01:01"},
        {90061, "01:01:01:01", "01 : 01 : 01 : 01", "01:01:01:01"},
        {100 * 86400, "100:00:00:00", "100 : 00 : 00 : 00", "100:00:00:00"},
        {0, "00", "00", "00:00:00"},
        {-5, "-05", "-05", "00:00:-05"},
    };
    for (const Case& c : cases) {
        TimeModule time;
        time.SetTotalSeconds(c.total);
        EXPECT_EQ(time.GetTimeString(false), c.text) << c.total;
        EXPECT_EQ(time.GetTimeString(true), c.spaced) << c.total;
        EXPECT_EQ(time.GetTimeStringMin3(false), c.min3) << c.total;
    }
}

TEST(TimeModule, EachSplitReplacesTheLast) {
    TimeModule time;
    time.SetTotalSeconds(90061);
    // 7 has no days, hours or minutes, so a part left over from 90061 would show in the text.
    time.SetTotalSeconds(7);
    EXPECT_EQ(time.days, 0);
    EXPECT_EQ(time.GetTimeString(false), "07");
}
