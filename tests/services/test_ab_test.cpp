/*
 * Checks how users are put into A/B groups: the weighted draw, the checks on a test's description,
 * what is stored and what is read back later. A description goes to the module, which draws or
 * forces a group, stores its index under the test's key and reports the group's name through a
 * callback; the tests then look at the store, the log ring and the module's getters. Making a new
 * module over the same store stands for the next start of the app. Role, quit request, log and
 * random state are global, so each test begins by resetting them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PrefsModule.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/PlayerPrefs.h"
#include "services/AnalyticABTestModule.h"

using Qarn::ABTestConfig;
using Qarn::AnalyticABTestModule;

namespace {

// Builds an active test and leaves the remaining members at their defaults. Groups and weights
// belong together by position, but nothing is checked here, so that broken descriptions can be
// built too.
ABTestConfig Described(std::string key, std::vector<std::string> groups, std::vector<std::int32_t> weights) {
    ABTestConfig config;
    config.KeyName = std::move(key);
    config.IsActive = true;
    config.ListEventsAB = std::move(groups);
    config.ListRandomRatio = std::move(weights);
    return config;
}

// Needs the exact type and the full text, and tells only whether such an entry exists since the
// ring was last cleared, not how many.
bool Logged(Engine::LogType type, const std::string& message) {
    for (const Engine::LogEntry& entry : Engine::Log::Ring())
        if (entry.type == type && entry.message == message)
            return true;
    return false;
}

class ABTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Log::ClearRing();
        Engine::PlayerPrefs::UseInMemory();
        // In this role a faulty description only leaves its test out, where a device would request
        // a quit.
        Engine::Application::SetRole(Engine::Role::DevelopmentHost);
        Engine::Application::ResetQuit();
        // A fixed seed makes every draw repeatable, so the counts compared with a tolerance below
        // come out the same on each run.
        Engine::Random::InitState(12345);
    }
    // Some tests switch to the device role or cause a quit request; both would otherwise leak into
    // later tests.
    void TearDown() override {
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Application::ResetQuit();
    }

    // Sets the test up and answers the names the assignment reported.
    std::vector<std::string> SetUpTest(const ABTestConfig& config, bool isNewInstall = true,
                                       int version = 42) {
        // The callback fills this local list by reference, so the names returned are those
        // reported during the call itself. An empty list means that no group was assigned in this
        // call.
        std::vector<std::string> reported;
        m_Module->SetUpTest(config, version, isNewInstall,
                            [&](const std::string& group) { reported.push_back(group); });
        return reported;
    }

    // These members build on each other in order: the store on the JSON module, the A/B module on
    // the store. Tests replace the last one and keep the store, as a restart would.
    Qarn::JsonSerializerModule m_Json;
    Qarn::PrefsModule m_Store{m_Json};
    std::unique_ptr<AnalyticABTestModule> m_Module = std::make_unique<AnalyticABTestModule>(m_Store);
};

}  // namespace

TEST_F(ABTest, EqualWeightsDrawBothGroupsAboutEquallyOften) {
    int counts[2] = {0, 0};
    // With equal weights the standard deviation of 10000 draws is 50, so a tolerance of 300 is
    // wide for chance but still catches a skewed draw.
    for (int i = 0; i < 10000; ++i)
        ++counts[AnalyticABTestModule::WeightedIndex({50, 50}, 2)];
    EXPECT_NEAR(counts[0], 5000, 300);
    EXPECT_NEAR(counts[1], 5000, 300);

    const std::vector<std::string> reported = SetUpTest(Described("inter", {"A", "B"}, {50, 50}));
    ASSERT_EQ(reported.size(), 1u);
    // The fallback -1 is no valid index, so a missing entry cannot pass for group 0.
    const int group = m_Store.GetInt("inter", -1);
    ASSERT_TRUE(group == 0 || group == 1);
    // The store holds the index while the callback gets the name, so both must point to the same
    // group.
    EXPECT_EQ(reported[0], group == 0 ? "A" : "B");
    // The app version at the time of assignment is stored next to the group, under the key with
    // "Ver" in front.
    EXPECT_EQ(m_Store.GetInt("Verinter", 0), 42);
    EXPECT_TRUE(Logged(Engine::LogType::Log, "AB Test: inter"));
    EXPECT_TRUE(Logged(Engine::LogType::Log, "AB Value: " + std::to_string(group)));
    // The 9 would come back if the test were unknown; it lies outside the two groups, so it cannot
    // be mistaken for a result.
    EXPECT_EQ(m_Module->GetValue("inter", 9), group);
    EXPECT_TRUE(m_Module->HasValue("inter"));
}

TEST_F(ABTest, DrawsFollowTheWeightsAndTheSeed) {
    struct Case {
        std::vector<std::int32_t> weights;
        std::vector<int> expectedShare;  // percent per group, -1 for "any"
    } const cases[] = {
        {{0, 10}, {0, 100}},                         // a zero weight is never drawn
        {{-5, 10}, {0, 100}},                        // nor a negative one
        {{1, 3}, {25, 75}},   {{-1, -2}, {50, 50}},  // no positive weight: uniform
        {{}, {50, 50}},                              // no weights: uniform
    };
    // Dividing 8000 draws by 80 gives percent: weights 1 and 3 should yield about 2000 and 6000
    // draws, which is 25 and 75, within 3 points.
    for (const Case& c : cases) {
        int counts[2] = {0, 0};
        for (int i = 0; i < 8000; ++i)
            ++counts[AnalyticABTestModule::WeightedIndex(c.weights, 2)];
        for (int g = 0; g < 2; ++g)
            EXPECT_NEAR(counts[g] / 80.0, c.expectedShare[g], 3.0) << g;
    }
    std::vector<int> first, second;
    // The draw takes its randomness from the engine's generator alone, so setting the same seed
    // again must repeat all 50 results.
    Engine::Random::InitState(7);
    for (int i = 0; i < 50; ++i)
        first.push_back(AnalyticABTestModule::WeightedIndex({1, 1, 1}, 3));
    Engine::Random::InitState(7);
    for (int i = 0; i < 50; ++i)
        second.push_back(AnalyticABTestModule::WeightedIndex({1, 1, 1}, 3));
    EXPECT_EQ(first, second);
}

// The weights still sum to 10, so the description is valid and the test runs. B is certain, as a
// zero weight is not drawn.
TEST_F(ABTest, ZeroWeightIsOnlyAWarning) {
    EXPECT_EQ(SetUpTest(Described("t", {"A", "B"}, {0, 10})), std::vector<std::string>{"B"});
    EXPECT_TRUE(Logged(Engine::LogType::Warning, "AB ratio = 0: t,A (warning)"));
    for (const Engine::LogEntry& entry : Engine::Log::Ring())
        EXPECT_NE(entry.type, Engine::LogType::Error);
    EXPECT_EQ(m_Module->GetValue("t", 0), 1);
}

TEST_F(ABTest, DescriptionErrorsLeaveTheTestOutInTheDevelopmentHost) {
    // Registers "taken" so that the case reusing this key below is a duplicate.
    ASSERT_TRUE(SetUpTest(Described("taken", {"A"}, {1})).size() == 1);
    // The checks do not stop at the first fault: every one found is logged, in a fixed order.
    // Names made of blanks count as empty, two empty names also count as duplicates of each other,
    // and 5 with -5 sums to 0 like no weights at all. The last case breaks five rules at once.
    struct Case {
        ABTestConfig config;
        std::vector<std::string> errors;
    } const cases[] = {
        {Described("", {"A"}, {1}), {"AB Key name is empty"}},
        {Described(" \t", {"A"}, {1}), {"AB Key name is empty"}},
        {Described("taken", {"A"}, {1}), {"AB Duplicate key name"}},
        {Described("t", {"A", " "}, {1, 1}), {"AB event name is empty:t"}},
        {Described("t", {"A", "A"}, {1, 1}), {"AB Duplicate event name:t"}},
        {Described("t", {"", ""}, {1, 1}),
         {"AB event name is empty:t", "AB event name is empty:t", "AB Duplicate event name:t"}},
        {Described("t", {"A", "B"}, {1}), {"AB Event array and ratio array are not same size:t"}},
        {Described("t", {"A"}, {0, 1}), {"AB Event array and ratio array are not same size:t"}},
        {Described("t", {"A", "B"}, {0, 0}), {"AB Sum ratio = 0:t"}},
        {Described("t", {"A", "B"}, {5, -5}), {"AB Sum ratio = 0:t"}},
        {Described("t", {}, {}), {"AB Sum ratio = 0:t"}},
        {Described("", {"", "x", "x"}, {0, 0}),
         {"AB Key name is empty", "AB event name is empty:", "AB Duplicate event name:",
          "AB Event array and ratio array are not same size:", "AB Sum ratio = 0:"}},
    };
    for (const Case& c : cases) {
        // Keeps the errors of one case apart from those of the one before.
        Engine::Log::ClearRing();
        EXPECT_TRUE(SetUpTest(c.config).empty()) << c.config.KeyName;
        std::vector<std::string> errors;
        for (const Engine::LogEntry& entry : Engine::Log::Ring())
            if (entry.type == Engine::LogType::Error)
                errors.push_back(entry.message);
        EXPECT_EQ(errors, c.errors) << c.config.KeyName;
        // "taken" is skipped because its first, valid registration still stands.
        if (c.config.KeyName != "taken") {
            // A refused test leaves no trace, which is also why the key "t" can be used in case
            // after case without becoming a duplicate.
            EXPECT_EQ(m_Module->GetConfig(c.config.KeyName), nullptr);
            // For a test it does not know, the module answers the caller's fallback.
            EXPECT_EQ(m_Module->GetValue(c.config.KeyName, 7), 7);
            EXPECT_FALSE(m_Store.HasKey(c.config.KeyName));
        }
    }
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
}

TEST_F(ABTest, ForcedGroupMustBeAGroup) {
    // The weights would always draw A, so getting B shows that the forced value overrides the
    // draw.
    ABTestConfig forced = Described("f", {"A", "B"}, {100, 0});
    forced.IsForceValue = true;
    forced.ForceValue = 1;
    EXPECT_EQ(SetUpTest(forced), std::vector<std::string>{"B"});
    // A forced group is stored just like a drawn one.
    EXPECT_EQ(m_Store.GetInt("f", -1), 1);
    EXPECT_EQ(m_Module->GetValue("f", 0), 1);

    // Needs a new key, since "f" is registered and would fail as a duplicate instead.
    forced.KeyName = "g";
    // With two groups the valid indexes are 0 and 1, so 2 is the first value past the end.
    forced.ForceValue = 2;
    EXPECT_TRUE(SetUpTest(forced).empty());
    EXPECT_TRUE(Logged(Engine::LogType::Error, "AB Force value is not an event index:g"));
    EXPECT_EQ(m_Module->GetConfig("g"), nullptr);
}

// The faults seen in shipped configurations: on a device each stops the app with the configuration
// exit code and one message naming the file, the test and the member; in the development host the
// test is left out with one warning naming it.
TEST_F(ABTest, EachDescriptionErrorIsNamedByFileTestAndMember) {
    // Everything except the forced value is valid, so that value is the only fault to report.
    auto forced = [](std::int32_t value) {
        ABTestConfig config = Described("forced", {"A", "B"}, {1, 1});
        config.IsForceValue = true;
        config.ForceValue = value;
        return config;
    };
    struct Case {
        ABTestConfig config;
        std::string named;
    };
    // Each text names the member that is at fault: "none" also has a ratio sum of 0 but is
    // reported for its empty group list. The forced values lie below the range and at the top of
    // the 32-bit range.
    const Case cases[] = {
        {Described("zeros", {"A", "B"}, {0, 0}),
         "services_config.json: A/B test \"zeros\": member \"ListRandomRatio\" sums to 0"},
        {Described("none", {}, {}),
         "services_config.json: A/B test \"none\": member \"ListEventsAB\" is empty"},
        {Described("longer", {"A"}, {1, 1}),
         "services_config.json: A/B test \"longer\": member \"ListRandomRatio\" holds 2 ratios for 1 events"},
        {forced(-1), "services_config.json: A/B test \"forced\": member \"ForceValue\" is -1"},
        {forced(2147483647),
         "services_config.json: A/B test \"forced\": member \"ForceValue\" is 2147483647"},
    };
    // Counts the entries of one type that contain the text, so a message reported twice would be
    // noticed.
    auto mentioned = [](Engine::LogType type, const std::string& text) {
        int lines = 0;
        for (const Engine::LogEntry& entry : Engine::Log::Ring())
            lines += entry.type == type && entry.message.find(text) != std::string::npos;
        return lines;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        for (Engine::Role role : {Engine::Role::Device, Engine::Role::DevelopmentHost}) {
            // The device pass ends with a quit request, and while one is pending the module
            // neither registers nor draws further tests.
            Engine::Application::ResetQuit();
            Engine::Log::ClearRing();
            Engine::Application::SetRole(role);
            // A fresh module for each role, since one module refuses the same key twice.
            m_Module = std::make_unique<AnalyticABTestModule>(m_Store);
            EXPECT_TRUE(SetUpTest(c.config).empty());
            const bool device = role == Engine::Role::Device;
            // The same text appears as one error on a device, and in the development host only
            // inside the warning checked next.
            EXPECT_EQ(mentioned(Engine::LogType::Error, c.named), device ? 1 : 0);
            EXPECT_EQ(mentioned(Engine::LogType::Warning,
                                "The A/B test \"" + c.config.KeyName + "\" is left out (" + c.named),
                      device ? 0 : 1);
            EXPECT_EQ(Engine::Application::IsQuitRequested(), device);
            if (device)
                EXPECT_EQ(Engine::Application::ExitCode(), 2);
        }
    }
    Engine::Application::ResetQuit();
}

TEST_F(ABTest, DescriptionErrorStopsTheAppOnADevice) {
    Engine::Application::SetRole(Engine::Role::Device);
    EXPECT_TRUE(SetUpTest(Described("bad", {"A", "B"}, {0, 0})).empty());
    EXPECT_TRUE(Logged(Engine::LogType::Error, "AB Sum ratio = 0:bad"));
    EXPECT_TRUE(Logged(Engine::LogType::Error, "AB test description error, stopping the app: bad"));
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    // Compares with the named constant; the test above ties the same exit code to the number 2.
    EXPECT_EQ(Engine::Application::ExitCode(), AnalyticABTestModule::AB_TEST_CONFIG_EXIT_CODE);
    // A zero would report the stop as a normal end of the process.
    EXPECT_NE(AnalyticABTestModule::AB_TEST_CONFIG_EXIT_CODE, 0);
    EXPECT_EQ(m_Module->GetConfig("bad"), nullptr);
    // The app is stopping: later tests are neither registered nor drawn, and nothing is stored.
    EXPECT_TRUE(SetUpTest(Described("good", {"A", "B"}, {1, 1})).empty());
    EXPECT_EQ(m_Module->GetConfig("good"), nullptr);
    EXPECT_FALSE(m_Store.HasKey("good"));
    // Neither the group nor the version is stored, so "good" is still unassigned at the next
    // start.
    EXPECT_FALSE(m_Store.HasKey("Vergood"));
}

TEST_F(ABTest, UserKeepsTheFirstGroupAcrossRuns) {
    const ABTestConfig test = Described("keep", {"A", "B", "C"}, {1, 1, 1});
    ASSERT_EQ(SetUpTest(test, true, 1).size(), 1u);
    const int group = m_Store.GetInt("keep", -1);
    // Each round is a later start with a higher version, from 2 to 6, on the same store. With
    // three equal groups, redrawing would match the first group five times in a row in only 1 of
    // 243 cases.
    for (int run = 0; run < 5; ++run) {
        m_Module = std::make_unique<AnalyticABTestModule>(m_Store);  // the next start of the app
        // The empty list shows that a kept group is not reported again.
        EXPECT_TRUE(SetUpTest(test, false, 2 + run).empty());
        EXPECT_EQ(m_Module->GetValue("keep", -9), group);
    }
    // Still the version of the first assignment, not of the latest run.
    EXPECT_EQ(m_Store.GetInt("Verkeep", 0), 1);
}

TEST_F(ABTest, UnassignedUsersGetTheDefaultFoldedIntoTheGroups) {
    ABTestConfig inactive = Described("off", {"A", "B"}, {1, 1});
    inactive.IsActive = false;
    inactive.DefaultValue = 5;
    EXPECT_TRUE(SetUpTest(inactive).empty());
    ASSERT_NE(m_Module->GetConfig("off"), nullptr);
    EXPECT_FALSE(m_Module->IsActive("off"));
    EXPECT_FALSE(m_Module->HasValue("off"));
    // The default 5 is folded into the two groups: 5 modulo 2 is 1. The 0 passed here is not used,
    // because the test is registered.
    EXPECT_EQ(m_Module->GetValue("off", 0), 1);

    // Shows that being active and having a group are separate: the test runs, but a user who is
    // not a new install gets no group.
    ABTestConfig newOnly = Described("new", {"A", "B"}, {1, 1});
    newOnly.IsOnlyNewInstall = true;
    newOnly.DefaultValue = -1;
    EXPECT_TRUE(SetUpTest(newOnly, false).empty());
    EXPECT_TRUE(m_Module->IsActive("new"));
    EXPECT_FALSE(m_Module->HasValue("new"));
    EXPECT_EQ(m_Module->GetValue("new", 0), -1);  // negative values are answered unchanged
    EXPECT_FALSE(m_Module->IsActive("unknown"));

    // A stored group past a shortened group list folds back; a negative one stays.
    m_Store.SetInt("fold", 7);
    // A stored group already exists, so nothing is drawn or reported. Reading it gives 7 modulo 3,
    // which is 1.
    EXPECT_TRUE(SetUpTest(Described("fold", {"A", "B", "C"}, {1, 1, 1})).empty());
    EXPECT_EQ(m_Module->GetValue("fold", 0), 1);
    // The same module sees the changed entry at once, so GetValue reads the store on each call and
    // keeps no copy.
    m_Store.SetInt("fold", -4);
    EXPECT_EQ(m_Module->GetValue("fold", 0), -4);
}
