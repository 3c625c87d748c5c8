// Daily missions over the plain preference store and a clock the test sets.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PrefsModule.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "services/DailyMissionModule.h"

using namespace Qarn;
using Engine::DateTime;

namespace {

// Progress and the moment of the last reset are two separate entries, so either can be missing or
// unreadable without the other.
constexpr const char* SAVE_KEY = "Mission.Data";
constexpr const char* LAST_DAY_KEY = "Mission.LastDay";

DateTime Local(int year, int month, int day, int hour, int minute = 0, int second = 0) {
    return DateTime(year, month, day, hour, minute, second, Engine::DateTimeKind::Local);
}

// The fields are key, target, whether it can be skipped, reward and skip cost, in the order the
// getters in ProgressRulesAndClaims read them back: "kill" gives 10, true, 50 and 20.
std::vector<DailyMissionConfig> Missions() {
    return {{"kill", 10, true, 50, 20}, {"win", 3, false, 100, 0}};
}

class DailyMissionTest : public ::testing::Test {
protected:
    // The store and the console switch sit behind static calls and outlast a fixture, so both are
    // set before each test and put back after it.
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::PlayerPrefs::UseInMemory();
    }
    void TearDown() override {
        Engine::PlayerPrefs::UseInMemory();
        Engine::Log::SetConsoleEnabled(true);
    }

    /// A module as a game makes it on start-up, reading the store as it stands.
    std::unique_ptr<DailyMissionModule> Start(int hourChangeDay = 4,
                                              std::vector<DailyMissionConfig> configs = Missions()) {
        // The lambda reads the fixture's `now` at every call, so assigning `now` moves time for a
        // module that is already running. It holds `this`, so the module must not outlive the
        // test.
        auto module = std::make_unique<DailyMissionModule>(SAVE_KEY, LAST_DAY_KEY, hourChangeDay, data,
                                                           [this] { return now; });
        module->SetConfig(configs);
        return module;
    }
    // Goes around the module to what has been written. A missing entry gives an empty map, and
    // at() then throws.
    std::map<std::string, MissionData> Stored() {
        return data.GetObject(SAVE_KEY, std::map<std::string, MissionData>{});
    }

    // Members are built in the order they are declared, and `data` takes a reference to `json`, so
    // `json` has to stay first.
    JsonSerializerModule json;
    PrefsModule data{json};
    DateTime now = Local(2024, 3, 10, 10);
};

TEST_F(DailyMissionTest, TheFirstRunWritesFreshProgressAndTakesTheFirstCheckAsTheLastReset) {
    auto missions = Start();
    const auto stored = Stored();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored.at("kill").KeyName, "kill");
    EXPECT_EQ(stored.at("kill").Value, 0);
    EXPECT_FALSE(stored.at("win").IsClaimed);
    EXPECT_FALSE(missions->LastDay().has_value()) << "nothing is read before the first progress call";

    // The clock moves on between Start and the first progress call, which shows which of the two
    // sets the last reset: it is 12:30:15, not the 10:00 of the start.
    now = Local(2024, 3, 10, 12, 30, 15);
    EXPECT_EQ(missions->GetValue("kill"), 0);
    ASSERT_TRUE(missions->LastDay().has_value());
    EXPECT_EQ(*missions->LastDay(), now);
    // Stored, so that a run on a later day still sees that a day has passed.
    EXPECT_EQ(data.GetString(LAST_DAY_KEY, ""), "\"2024-03-10T12:30:15.0000000\"");
}

TEST_F(DailyMissionTest, ProgressRulesAndClaims) {
    auto missions = Start();
    missions->SetValue("kill", 5);
    missions->SetValueIfHigher("kill", 3);
    EXPECT_EQ(missions->GetValue("kill"), 5) << "a lower value does not replace the progress";
    missions->AddValue("kill", -2);
    EXPECT_EQ(missions->GetValue("kill"), 3);
    missions->SetValueIfHigher("kill", 9);
    EXPECT_EQ(missions->GetValue("kill"), 9);
    EXPECT_FALSE(missions->IsProgressDone("kill"));
    EXPECT_FALSE(missions->IsRewardUnClaim("kill"));

    // Claiming does not look at the target: at 9 of 10 the flag is set all the same. When the
    // tenth point then completes the mission, IsRewardUnClaim stays false, because it needs a
    // finished mission with no claim on it.
    missions->ClaimReward("kill");  // before the target is reached
    EXPECT_TRUE(missions->IsClaimedReward("kill"));
    missions->AddValue("kill", 1);
    EXPECT_TRUE(missions->IsProgressDone("kill"));
    EXPECT_FALSE(missions->IsRewardUnClaim("kill")) << "claimed already";

    // Reaching the target exactly is enough: 3 of 3 counts as done.
    missions->SetValue("win", 3);
    EXPECT_TRUE(missions->IsRewardUnClaim("win"));
    missions->ClaimReward("win");
    EXPECT_FALSE(missions->IsRewardUnClaim("win"));

    EXPECT_EQ(missions->GetConditionValue("kill"), 10);
    EXPECT_EQ(missions->GetReward("win"), 100);
    EXPECT_EQ(missions->GetSkipCost("kill"), 20);
    EXPECT_TRUE(missions->IsCanSkip("kill"));
    EXPECT_FALSE(missions->IsCanSkip("win"));
}

TEST_F(DailyMissionTest, ProgressReachesTheStoreOnlyThroughSaveData) {
    {
        auto missions = Start();
        missions->AddValue("win", 2);
        // The module already holds 2 here, while the store still has the zero written by Start.
        EXPECT_EQ(Stored().at("win").Value, 0);
        missions->SaveData();
        EXPECT_EQ(Stored().at("win").Value, 2);
    }
    auto again = Start();
    EXPECT_EQ(again->GetValue("win"), 2) << "the next run on the same day goes on";
}

// The day check: a reset happens once the local date differs and the change hour has come.
TEST_F(DailyMissionTest, ANewDayResetsEveryMissionOnceTheChangeHourHasCome) {
    // `last` is the moment the first module makes and saves its progress, `next` the moment a
    // second module reads it.
    struct Case {
        const char* name;
        int hourChangeDay;
        DateTime last, next;
        bool resets;
    };
    // The rows fit a comparison of day-of-year numbers together with hour >= hourChangeDay. 10
    // January is day 10 in both years, so nothing resets; 10 March is day 70 in 2024 but 69 in
    // 2025, so it does. The hour test holds however many days have passed: two days later at 02:00
    // is still too early for change hour 4.
    const Case cases[] = {
        {"next day before the change hour", 4, Local(2024, 3, 10, 10), Local(2024, 3, 11, 3, 30), false},
        {"next day after the change hour", 4, Local(2024, 3, 10, 10), Local(2024, 3, 11, 4, 10), true},
        {"next day at the change hour", 4, Local(2024, 3, 10, 10), Local(2024, 3, 11, 4), true},
        {"same day, late", 4, Local(2024, 3, 10, 10), Local(2024, 3, 10, 23, 59), false},
        {"same day, before the change hour", 4, Local(2024, 3, 10, 1), Local(2024, 3, 10, 5), false},
        {"two days later, before the change hour", 4, Local(2024, 3, 10, 10), Local(2024, 3, 12, 2), false},
        {"across the new year", 4, Local(2024, 12, 31, 10), Local(2025, 1, 1, 4), true},
        {"the same day of the next year", 4, Local(2024, 1, 10, 10), Local(2025, 1, 10, 10), false},
        {"the same date a leap day later", 4, Local(2024, 3, 10, 10), Local(2025, 3, 10, 10), true},
        {"change hour 0 at midnight", 0, Local(2024, 3, 10, 23), Local(2024, 3, 11, 0), true},
        {"change hour 23 an hour early", 23, Local(2024, 3, 10, 23), Local(2024, 3, 11, 22), false},
        // Any other date counts, an earlier one included.
        {"clock set back a day", 4, Local(2024, 3, 10, 10), Local(2024, 3, 9, 12), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs an empty store, or its first module would load the progress and last
        // reset left by the row before.
        Engine::PlayerPrefs::UseInMemory();
        now = c.last;
        {
            // SetValue is the first progress call, so it fixes the last reset at c.last. One
            // mission gets progress and the other a claim, to show that a reset clears both kinds
            // of state.
            auto missions = Start(c.hourChangeDay);
            missions->SetValue("kill", 5);
            missions->ClaimReward("win");
            missions->SaveData();
        }
        now = c.next;
        // The day check runs inside the GetValue call below, not in Start. LastDay is empty until
        // then, so it must not be dereferenced any earlier.
        auto missions = Start(c.hourChangeDay);
        EXPECT_EQ(missions->GetValue("kill"), c.resets ? 0 : 5);
        EXPECT_EQ(missions->IsClaimedReward("win"), !c.resets);
        EXPECT_EQ(*missions->LastDay(), c.resets ? c.next : c.last);
        // The reset writes the fresh map and the new moment at once.
        EXPECT_EQ(Stored().at("kill").Value, c.resets ? 0 : 5);
        // A third module reads back what the second left in the store, with its clock fixed at
        // c.next. It too needs one progress call before LastDay has a value.
        auto reread = std::make_unique<DailyMissionModule>(SAVE_KEY, LAST_DAY_KEY, c.hourChangeDay, data,
                                                           [&] { return c.next; });
        reread->SetConfig(Missions());
        reread->GetValue("win");
        EXPECT_EQ(*reread->LastDay(), c.resets ? c.next : c.last);
    }
}

TEST_F(DailyMissionTest, AResetInARunningSessionHappensOnceAndOnlyOnTheFirstCallAfterTheChangeHour) {
    now = Local(2024, 3, 10, 22);
    auto missions = Start();
    missions->SetValue("kill", 7);
    // The date has changed but the hour is still 3, so the 7 points survive until the last second
    // before four.
    now = Local(2024, 3, 11, 3, 59, 59);
    EXPECT_EQ(missions->GetValue("kill"), 7);
    now = Local(2024, 3, 11, 4, 0, 1);
    EXPECT_EQ(missions->GetReward("kill"), 50) << "configuration reads make no day check";
    EXPECT_EQ(*missions->LastDay(), Local(2024, 3, 10, 22));
    // AddValue makes the day check before it adds: the old 7 drops to 0 and the result is 2, not
    // 9.
    missions->AddValue("kill", 2);
    EXPECT_EQ(missions->GetValue("kill"), 2) << "reset, then the new progress counts";
    now = Local(2024, 3, 11, 18);
    EXPECT_EQ(missions->GetValue("kill"), 2) << "one reset a day";
}

TEST_F(DailyMissionTest, TheCountdownAimsAtTheNextFourOClock) {
    struct Case {
        DateTime at;
        std::uint32_t seconds;
    };
    // At 04:00 sharp the count is a full day, 86400, not 0. From 23:00 it is five hours, 18000,
    // and from 12:30 it is fifteen and a half. The last row adds 5,000,000 ticks, half a second,
    // to 03:59:59; the half second that remains is cut down to 0.
    const Case cases[] = {
        {Local(2024, 3, 10, 3), 3600},
        {Local(2024, 3, 10, 4), 86400},
        {Local(2024, 3, 10, 23), 18000},
        {Local(2024, 3, 10, 0), 4 * 3600},
        {Local(2024, 12, 31, 12, 30), 15 * 3600 + 30 * 60},
        {DateTime(Local(2024, 3, 10, 3, 59, 59).Ticks() + 5'000'000, Engine::DateTimeKind::Local), 0},
    };
    auto missions = Start(7);  // the countdown does not follow the change hour
    for (const Case& c : cases) {
        now = c.at;
        EXPECT_EQ(missions->GetSecondsRemainTime(), c.seconds) << c.at.ToString();
    }
}

TEST_F(DailyMissionTest, ConfigurationRulesAndUnreadableStoredValues) {
    auto later = Missions();
    later.push_back({"kill", 99, false, 1, 2});  // replaces the first "kill"
    auto missions = Start(4, later);
    EXPECT_EQ(missions->GetConditionValue("kill"), 99);
    // An unknown key throws for progress and configuration reads alike; it is not treated as a
    // mission at zero.
    EXPECT_THROW(missions->GetValue("nothing"), std::out_of_range);
    EXPECT_THROW(missions->GetReward("nothing"), std::out_of_range);
    missions->SetValue("win", 2);
    missions->SaveData();

    // A mission added since the progress was stored starts at zero; the others keep their progress.
    auto added = Missions();
    added.push_back({"collect", 4, false, 10, 0});
    auto next = Start(4, added);
    EXPECT_EQ(next->GetValue("collect"), 0);
    EXPECT_EQ(next->GetValue("win"), 2);

    // The first text is not JSON at all; the second is a valid JSON string that holds no date.
    // That covers a failure at each of the two stages of reading.
    data.SetString(SAVE_KEY, "{not json");
    data.SetString(LAST_DAY_KEY, "\"yesterday\"");
    auto damaged = Start();
    // Checked before any progress call: Start alone has already replaced the damaged entry with
    // fresh progress.
    EXPECT_EQ(Stored().at("win").Value, 0) << "unreadable progress starts afresh";
    EXPECT_EQ(damaged->GetValue("win"), 0);
    EXPECT_EQ(*damaged->LastDay(), now) << "an unreadable moment counts as absent";
    for (const std::string key : {std::string(SAVE_KEY), std::string(LAST_DAY_KEY)}) {
        bool keptAside = false;
        // rfind with position 0 is a starts-with test, so whatever follows ".damaged." in the key
        // is left open.
        for (const auto& stored : Engine::PlayerPrefs::Store().Keys())
            keptAside |= stored.rfind(key + ".damaged.", 0) == 0;
        EXPECT_TRUE(keptAside) << key << " is kept aside before it is written over";
    }
}

// Progress is whatever the game makes it, negative values included; only a sum beyond the 32-bit range
// stops at its end. Stored progress reads back as stored.
TEST_F(DailyMissionTest, ProgressTakesEveryValueAndOnlyAnOverflowingSumSaturates) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    enum class Op { Set, Add, SetIfHigher };
    // `start` is set first, then `op` is applied with `value`. kMax - 1 plus 5 would pass the top
    // and stops at kMax, and kMin + 1 minus 5 stops at kMin. kMax plus kMin fits the range, so it
    // gives the exact -1.
    struct Case {
        std::int32_t start;
        Op op;
        std::int32_t value;
        std::int32_t expected;
    } const cases[] = {
        {0, Op::Set, -4, -4},          {5, Op::Set, kMin, kMin},      {3, Op::Add, -5, -2},
        {kMax - 1, Op::Add, 5, kMax},  {kMin + 1, Op::Add, -5, kMin}, {kMax, Op::Add, kMin, -1},
        {-3, Op::SetIfHigher, -1, -1}, {-3, Op::SetIfHigher, -7, -3}, {5, Op::SetIfHigher, kMax, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(static_cast<int>(c.op)) + " " +
                     std::to_string(c.value));
        Engine::PlayerPrefs::UseInMemory();
        auto missions = Start();
        missions->SetValue("kill", c.start);
        switch (c.op) {
            case Op::Set:
                missions->SetValue("kill", c.value);
                break;
            case Op::Add:
                missions->AddValue("kill", c.value);
                break;
            case Op::SetIfHigher:
                missions->SetValueIfHigher("kill", c.value);
                break;
        }
        EXPECT_EQ(missions->GetValue("kill"), c.expected);
        // The target of "kill" is 10, so negative progress is merely unfinished and kMax is done.
        EXPECT_EQ(missions->IsProgressDone("kill"), c.expected >= 10);
        missions->SaveData();
        EXPECT_EQ(Start()->GetValue("kill"), c.expected) << "read back as stored";
    }
}

}  // namespace
