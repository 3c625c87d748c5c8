#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PrefsModule.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "services/RetentionModule.h"
#include "services/time/ITimeServer.h"

using Engine::DateTime;
using Engine::DateTimeKind;
using Qarn::RetentionModule;

namespace {

// A clock the test sets by hand, in local time.
class ManualClock final : public Qarn::ITimeServer {
public:
    void SetCheckType(Qarn::TimeCheckType) override {}
    void RequestTimeAuto(float, std::function<void(bool)>) override {}
    void RequestTimeNow(std::function<void(bool)>) override {}
    bool IsHaveTimeNow() const override { return true; }
    DateTime GetTimeNowToLocal() const override { return now; }
    DateTime GetTimeNow() const override { return now.ToUniversalTime(); }
    void SetServerURL(std::string) override {}

    DateTime now;
};

DateTime Local(int year, int month, int day, int hour, int minute = 0) {
    return DateTime(year, month, day, hour, minute, 0, DateTimeKind::Local);
}

class Retention : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Log::ClearRing();
        Engine::PlayerPrefs::UseInMemory();
    }
    // Reads the clock at `when`, as the time callback does.
    void UpdateAt(const DateTime& when) {
        m_Clock.now = when;
        m_Module.UpdateTimeNow();
    }
    std::string Stored(const char* key) { return m_Store.GetString(key, "<none>"); }

    Qarn::JsonSerializerModule m_Json;
    Qarn::PrefsModule m_Store{m_Json};
    ManualClock m_Clock;
    RetentionModule m_Module{m_Store, m_Clock};
};

}  // namespace

TEST_F(Retention, CountsDatesOfPlayAndDaysSinceTheFirstReading) {
    const DateTime first = Local(2024, 3, 10, 15);
    UpdateAt(first);
    const std::string firstTicks = std::to_string(first.Ticks());
    EXPECT_EQ(Stored(RetentionModule::FIRST_TIME_KEY), firstTicks);
    EXPECT_EQ(Stored(RetentionModule::LAST_TIME_KEY), firstTicks);
    EXPECT_EQ(m_Module.GetCountDate(), 1);
    EXPECT_EQ(m_Module.GetCountDay(), 1);

    struct Step {
        DateTime when;
        int countDate;
        int countDay;
    } const steps[] = {
        {Local(2024, 3, 10, 15, 10), 1, 1},  // ten minutes later: only the last reading moves
        {Local(2024, 3, 11, 9), 2, 1},       // a new date, 18 hours after the first reading
        {Local(2024, 3, 11, 15, 30), 2, 2},  // same date as before, a day and a half in
        {Local(2024, 3, 18, 16), 3, 9},      // a week without play
        {Local(2024, 3, 1, 12), 4, 9},       // clock set back: another date, the day number stays
        {Local(2024, 3, 18, 16, 30), 5, 9},  // and forward again: another date once more
    };
    for (const Step& step : steps) {
        UpdateAt(step.when);
        EXPECT_EQ(m_Module.GetCountDate(), step.countDate) << step.when.ToString();
        EXPECT_EQ(m_Module.GetCountDay(), step.countDay) << step.when.ToString();
        EXPECT_EQ(m_Module.m_CountDate, step.countDate);
        EXPECT_EQ(Stored(RetentionModule::FIRST_TIME_KEY), firstTicks);
        EXPECT_EQ(Stored(RetentionModule::LAST_TIME_KEY), std::to_string(step.when.Ticks()));
        EXPECT_EQ(m_Store.GetInt(RetentionModule::COUNT_DATE_KEY, 0), step.countDate);
        EXPECT_EQ(m_Store.GetInt(RetentionModule::COUNT_DAY_KEY, 0), step.countDay);
    }
}

TEST_F(Retention, DaysAre24HourSpansNotDates) {
    UpdateAt(Local(2024, 5, 1, 23));
    UpdateAt(Local(2024, 5, 2, 8));
    EXPECT_EQ(m_Module.GetCountDate(), 2);
    EXPECT_EQ(m_Module.GetCountDay(), 1);

    // Day 1, day 5 and day 30 of play.
    Engine::PlayerPrefs::UseInMemory();
    RetentionModule fresh(m_Store, m_Clock);
    for (const DateTime& when : {Local(2024, 6, 1, 10), Local(2024, 6, 5, 10), Local(2024, 6, 30, 10)}) {
        m_Clock.now = when;
        fresh.UpdateTimeNow();
    }
    EXPECT_EQ(fresh.GetCountDate(), 3);
    EXPECT_EQ(fresh.GetCountDay(), 30);
}

TEST_F(Retention, ClockSetBackWithinTheFirstDayKeepsDayOne) {
    UpdateAt(Local(2024, 3, 10, 15));
    UpdateAt(Local(2024, 3, 10, 3));
    EXPECT_EQ(m_Module.GetCountDay(), 1);
    EXPECT_EQ(m_Module.GetCountDate(), 1);
}

TEST_F(Retention, CountersStartAtOneUntilTheFirstUpdate) {
    m_Store.SetInt(RetentionModule::COUNT_DATE_KEY, 12);
    m_Store.SetInt(RetentionModule::COUNT_DAY_KEY, 40);
    RetentionModule module(m_Store, m_Clock);
    EXPECT_EQ(module.GetCountDate(), 1);
    EXPECT_EQ(module.GetCountDay(), 1);
}

TEST_F(Retention, MissingLastReadingCountsAsNow) {
    m_Store.SetString(RetentionModule::FIRST_TIME_KEY, std::to_string(Local(2024, 3, 1, 12).Ticks()));
    m_Store.SetInt(RetentionModule::COUNT_DATE_KEY, 3);
    UpdateAt(Local(2024, 3, 5, 12));
    EXPECT_EQ(m_Module.GetCountDate(), 3);  // no date added
    EXPECT_EQ(m_Module.GetCountDay(), 5);
}

TEST_F(Retention, UnreadableTickTextsCountAsAbsent) {
    const char* damaged[] = {"abc", "", "12x", "-5", "99999999999999999999", "3155378976000000000"};
    for (const char* text : damaged) {
        // A damaged first reading: counted as the first run, and repaired.
        Engine::PlayerPrefs::UseInMemory();
        Engine::Log::ClearRing();
        m_Store.SetString(RetentionModule::FIRST_TIME_KEY, text);
        m_Store.SetInt(RetentionModule::COUNT_DATE_KEY, 4);
        RetentionModule module(m_Store, m_Clock);
        m_Clock.now = Local(2024, 3, 10, 15);
        module.UpdateTimeNow();
        module.UpdateTimeNow();
        EXPECT_EQ(module.GetCountDate(), 4) << text;
        EXPECT_EQ(module.GetCountDay(), 1) << text;
        EXPECT_EQ(Stored(RetentionModule::FIRST_TIME_KEY), std::to_string(m_Clock.now.Ticks())) << text;
        ASSERT_EQ(Engine::Log::Ring().size(), 1u) << "logged once: " << text;
        EXPECT_EQ(Engine::Log::Ring().front().type, Engine::LogType::Warning);
        EXPECT_EQ(Engine::Log::Ring().front().message,
                  "Retention stored time is not a tick count: Retention.FirstTime");

        // A damaged last reading next to a good first one: taken as now, so no date is added.
        m_Store.SetString(RetentionModule::LAST_TIME_KEY, text);
        m_Clock.now = Local(2024, 3, 12, 16);
        module.UpdateTimeNow();
        EXPECT_EQ(module.GetCountDate(), 4) << text;
        EXPECT_EQ(module.GetCountDay(), 3) << text;
        EXPECT_EQ(Engine::Log::Ring().size(), 1u) << "logged once: " << text;
    }
}

TEST_F(Retention, StoredCountersAreReadAsStoredAndSaturateOnlyAtTheTop) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    const DateTime first = Local(2024, 3, 10, 12);
    struct Case {
        std::int32_t stored;
        const char* firstText;  // the stored first reading; empty for the good one
        std::int32_t countDate;
        std::int32_t countDay;
    } const cases[] = {
        // Two days after the first reading on a new date: one date added, the day number counted.
        {0, "", 1, 3},
        {-1, "", 0, 3},
        {kMin, "", kMin + 1, 3},
        {kMax - 1, "", kMax, 3},
        {kMax, "", kMax, 3},  // the addition would overflow: the count stays at the top
        // A first reading that cannot be parsed counts as a first run today: no date is added, and the
        // counters are kept at 1 or above.
        {-7, "abc", 1, 1},
        {0, "12x", 1, 1},
        {5, "abc", 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " " + c.firstText);
        Engine::PlayerPrefs::UseInMemory();
        const std::string firstText = *c.firstText ? c.firstText : std::to_string(first.Ticks());
        m_Store.SetString(RetentionModule::FIRST_TIME_KEY, firstText);
        m_Store.SetString(RetentionModule::LAST_TIME_KEY, std::to_string(first.Ticks()));
        m_Store.SetInt(RetentionModule::COUNT_DATE_KEY, c.stored);
        m_Store.SetInt(RetentionModule::COUNT_DAY_KEY, c.stored);
        RetentionModule module(m_Store, m_Clock);
        m_Clock.now = Local(2024, 3, 12, 12);
        module.UpdateTimeNow();
        EXPECT_EQ(module.GetCountDate(), c.countDate);
        EXPECT_EQ(module.GetCountDay(), c.countDay);
        EXPECT_EQ(m_Store.GetInt(RetentionModule::COUNT_DATE_KEY, 0), c.countDate);
        EXPECT_EQ(m_Store.GetInt(RetentionModule::COUNT_DAY_KEY, 0), c.countDay);
    }
}
