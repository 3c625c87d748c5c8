// The game's entries in the developer panel and the A/B hook, as a developer uses them: each entry's
// action run with the text typed into its field.
#include <gtest/gtest.h>

#include "devtools/CheatCode.h"
#include "devtools/ModuleController.h"
#include "game/ValueConfig.h"
#include "services/ServicesController.h"
#include "tests/support/GameSceneFixture.h"

using QarnModules::CheatCodeParam;

namespace {

// Checks each developer-panel entry by its effects on a loaded game scene: the stored record, the
// on-screen texts, the controller's fields and the entry itself. A test loads the scene first,
// then Run looks an entry up by its current caption, types into its first field, calls the action
// and plays one frame before the caller asserts. The panel is reached through a static holder,
// while Record and Game come from the scene fixture. A/B settings have to be in place before Load,
// because the drawn group is applied while the scene starts.
class GameCheatsTest : public GameTest::GameSceneTest {
protected:
    // Dereferences the static holder directly, so call it after Load.
    QarnModules::CheatCode& Panel() { return *QarnModules::ModuleController::cheatCode.Get(); }

    /// Runs the entry captioned `caption` with `typed` in its first field; fails the test when missing.
    CheatCodeParam& Run(const std::string& caption, std::optional<std::string> typed = std::nullopt) {
        // The caption is the lookup key, so an entry that renamed itself has to be asked for by
        // its new caption.
        auto entry = Panel().GetCheatCodeParam(caption);
        EXPECT_TRUE(entry) << caption;
        // EXPECT_TRUE records the failure but carries on, and an ASSERT cannot be used in a
        // function that returns a value. The throw ends the test before the null entry is
        // dereferenced.
        if (!entry)
            throw std::runtime_error("no entry " + caption);
        // Without typed text the field keeps its value, which also lets entries that have no field
        // run; `at(0)` would throw for those.
        if (typed)
            entry->inputParams.at(0)->value = *typed;
        // The action gets its own entry, so it can rewrite the caption or a field's label, which
        // the tests then read.
        entry->action(*entry);
        Frames(1);
        // The reference outlives the local handle, so it is good for as long as the panel keeps
        // the entry.
        return *entry;
    }
    // Keeps the panel's order, which the registration test compares.
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (const auto& entry : Panel().CheatCodeParams())
            captions.push_back(entry->buttonText);
        return captions;
    }
};

}  // namespace

TEST_F(GameCheatsTest, TheEntriesAreRegisteredInOrderWithTheGamesCurrentValues) {
    Load();
    auto captions = Captions();
    const std::vector<std::string> game = {
        "RESET Player Data!!!!!", "Unit Damage Multiplier", "Add Money",  "Add Ally Unit",    "Set Level",
        "Set Ads Delay",          "Strength Bar Speed",     "Toggle Ads", "Toggle Unit Count"};
    // Starts from the game's first entry, so entries registered ahead of the block do not affect
    // the comparison.
    auto first = std::find(captions.begin(), captions.end(), game.front());
    ASSERT_NE(first, captions.end());
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(game.size())), game);
    EXPECT_EQ(QarnModules::CheatValueText(Panel().GetCheatCodeParam("Add Money")->inputParams[0]->value),
              "1000");
    EXPECT_EQ(QarnModules::CheatValueText(Panel().GetCheatCodeParam("Set Ads Delay")->inputParams[0]->value),
              "30");
}

TEST_F(GameCheatsTest, SetLevelTakesTheDisplayedLevel) {
    Load();
    // The typed level counts from one and the stored level from zero: 50 is stored as 49 and still
    // shown as "Level 50".
    const std::pair<const char*, int> cases[] = {{"1", 0}, {"50", 49}, {"7", 6}};
    for (auto [typed, zeroBased] : cases) {
        Run("Set Level", typed);
        EXPECT_EQ(Record().level, zeroBased) << typed;
        EXPECT_EQ(Game().textLevel->text, "Level " + std::string(typed));
        EXPECT_EQ(Game().currentGameState, ArmyBattle::GameState::Init);
    }
}

TEST_F(GameCheatsTest, AddAllyUnitWithANegativeNumberShrinksTheArmyAndThePrice) {
    Qarn::PlayerSecret record;
    record.currentUnitCount = 15;
    Load(record);
    // Taken before the entry runs, so the check is on the difference: three soldiers fewer lower
    // the price by 3 * 40 = 120.
    int price = Game().CurrentPrice();
    Run("Add Ally Unit", "-3");
    EXPECT_EQ(Record().currentUnitCount, 12);
    EXPECT_EQ(Game().listAlly.size(), 12u);
    EXPECT_EQ(Game().CurrentPrice(), price - 3 * 40);
}

TEST_F(GameCheatsTest, AddAllyUnitGoesBelowNoneAndStopsAtTheLargestTheGameFields) {
    Load();
    const std::int32_t start = Record().currentUnitCount;
    // The stored count may go negative, while the fielded army stops at empty and the price at 0.
    Run("Add Ally Unit", "-100");
    EXPECT_EQ(Record().currentUnitCount, start - 100);
    EXPECT_TRUE(Game().listAlly.empty());
    EXPECT_EQ(Game().CurrentPrice(), 0);
    // The sum is far above the army limit, so the count is held at kMaxArmySize rather than stored
    // as computed.
    Run("Add Ally Unit", "2147483647");
    EXPECT_EQ(Record().currentUnitCount, ArmyBattle::kMaxArmySize);
    EXPECT_EQ(Game().listAlly.size(), static_cast<std::size_t>(ArmyBattle::kMaxArmySize));
    // The first subtraction from kMaxArmySize still fits in 32 bits; the second would fall below
    // the smallest value and has to stop there instead of wrapping round.
    Run("Add Ally Unit", "-2147483648");
    Run("Add Ally Unit", "-2147483648");
    EXPECT_EQ(Record().currentUnitCount, std::numeric_limits<std::int32_t>::min());
}

TEST_F(GameCheatsTest, AddMoneyStopsAtTheLargestCoinCount) {
    Load();
    Run("Add Money", "2147483647");
    // A second huge amount on top of the first would wrap to a negative count if the sum were not
    // held at the maximum.
    Run("Add Money", "2147483647");
    EXPECT_EQ(Record().money, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(Game().textCurrentMoney->text, "2147483647");
}

// The last displayed level whose enemies fit in 2,000, from the shipped tuning's enemies per level; no
// level below is refused, 0 and negative ones included.
TEST_F(GameCheatsTest, SetLevelRefusesOnlyLevelsWhoseEnemiesTheGameCannotFieldAndSaysWhy) {
    const ArmyBattle::EconomyTuning economy = GameTest::TestTuning().values;
    // Solves start + level * growth <= limit for the zero-based level, rounding down, then adds 1
    // for the displayed one. With 1 enemy at first, 1 more per level and a limit of 2000, that is
    // 1999 / 1 + 1 = 2000. The full-army check further down also needs the division to leave no
    // remainder.
    const int last = (ArmyBattle::kMaxArmySize - economy.StartNumberEnemy) / economy.EnemyEachLevel + 1;
    Load();
    // Puts a known level in place, so that a refusal can be seen to leave 6 stored and "Level 7"
    // on screen.
    Run("Set Level", "7");
    // Bound by reference, so it shows the refusal text now and its removal after an accepted
    // level.
    auto& label = Panel().GetCheatCodeParam("Set Level")->inputParams.at(0)->label;
    for (const std::string& typed :
         {std::to_string(last + 1), std::string("50300"), std::string("2147483647")}) {
        // Counting from here makes the check exactly one error per refusal, whatever was logged
        // earlier.
        const auto errors = Engine::Log::Count(Engine::LogType::Error);
        Run("Set Level", typed);
        EXPECT_EQ(Record().level, 6) << typed;
        EXPECT_EQ(Game().textLevel->text, "Level 7") << typed;
        EXPECT_EQ(label, "at most " + std::to_string(last)) << typed;
        EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errors + 1) << typed;
    }
    Run("Set Level", std::to_string(last));
    EXPECT_EQ(Record().level, last - 1);
    EXPECT_EQ(Game().listEnemy.size(), static_cast<std::size_t>(ArmyBattle::kMaxArmySize));
    EXPECT_TRUE(label.empty());
    // Typed 0 and -2 lose one as usual, giving -1 and -3. The smallest integer has nothing below
    // it, so it stays as it is.
    for (const auto& [typed, level] : {std::pair{"0", -1}, std::pair{"-2", -3},
                                       std::pair{"-2147483648", std::numeric_limits<std::int32_t>::min()}}) {
        const auto errors = Engine::Log::Count(Engine::LogType::Error);
        Run("Set Level", typed);
        EXPECT_EQ(Record().level, level) << typed;
        EXPECT_EQ(Game().currentGameState, ArmyBattle::GameState::Init) << typed;
        EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errors) << typed;
    }
}

TEST_F(GameCheatsTest, NumericFieldsRefuseTextThatIsNotTheirKindOfNumber) {
    Load();
    Run("Set Ads Delay", "45");
    EXPECT_EQ(Game().fullAdsDelayTime, 45);
    // Refused as a whole, not cut to 45 or rounded to 46; the value set just before would not
    // reveal a cut, but 46 would show.
    Run("Set Ads Delay", "45.5");
    EXPECT_EQ(Game().fullAdsDelayTime, 45) << "a whole number of seconds only";
    Run("Unit Damage Multiplier", "0.25");
    EXPECT_FLOAT_EQ(Game().damageMultiplier, 0.25f);
    Run("Unit Damage Multiplier", "strong");
    EXPECT_FLOAT_EQ(Game().damageMultiplier, 0.25f);
    int coins = Record().money;
    // A negative amount is a proper whole number and takes coins away.
    Run("Add Money", "-20");
    EXPECT_EQ(Record().money, coins - 20);
    EXPECT_EQ(Game().textCurrentMoney->text, std::to_string(coins - 20));
}

TEST_F(GameCheatsTest, TogglesRenameTheirEntries) {
    Load();
    Engine::Log::SetFilter(Engine::LogType::Log);
    // The caption states whether ads are enabled, the opposite of IsNoAds, so "False" goes with a
    // true flag.
    EXPECT_EQ(Run("Toggle Ads").buttonText, "Enable Ads: False");
    EXPECT_TRUE(scene.servicesController->config.IsNoAds);
    EXPECT_EQ(Run("Enable Ads: False").buttonText, "Enable Ads: True");
    EXPECT_FALSE(scene.servicesController->config.IsNoAds);

    EXPECT_FALSE(Game().groupUnitCount->ActiveSelf());
    EXPECT_EQ(Run("Toggle Unit Count").buttonText, "Show Unit Count: True");
    EXPECT_TRUE(Game().groupUnitCount->ActiveSelf());
    EXPECT_EQ(Run("Show Unit Count: True").buttonText, "Show Unit Count: False");
    EXPECT_FALSE(Game().groupUnitCount->ActiveSelf());
}

TEST_F(GameCheatsTest, StrengthBarSpeedSetsTheMetersSpeedInWholeUnits) {
    Load();
    auto entry = Panel().GetCheatCodeParam("Strength Bar Speed");
    ASSERT_TRUE(entry);
    // The field starts with the meter's own speed.
    EXPECT_EQ(QarnModules::CheatValueText(entry->inputParams[0]->value), "15");
    Run("Strength Bar Speed", "20");
    EXPECT_EQ(Game().strengthBar->barSpeed, 20);
    // The meter can hold a fraction, as the 12.5 of the A/B test shows, but this entry takes whole
    // numbers.
    Run("Strength Bar Speed", "20.5");
    EXPECT_EQ(Game().strengthBar->barSpeed, 20) << "a whole number only";
}

TEST_F(GameCheatsTest, ResetDeletesEveryKeyPutsTheRecordBackAndQuits) {
    Load();
    // A key unrelated to the player record shows that the whole store is cleared.
    Engine::PlayerPrefs::SetInt("anything", 3);
    Record().level = 9;
    Run("RESET Player Data!!!!!");
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("anything"));
    // Read from the pool again, so the check holds even if the reset put a new record object
    // there.
    EXPECT_EQ(Qarn::Pool::Get<Qarn::PlayerSecret>()->level, 0);
    EXPECT_TRUE(host->HasQuit());
}

TEST_F(GameCheatsTest, TheABHookGivesEachGroupItsIntervalAndFixesTheMetersSpeed) {
    struct Case {
        std::int32_t group;
        float interval;
    };
    // Groups 1 and 2 share an interval, so the dropdown checks are what tell them apart.
    for (const Case& c : {Case{0, 30}, Case{1, 60}, Case{2, 60}}) {
        SCOPED_TRACE("group " + std::to_string(c.group));
        Qarn::ABTestConfig test;
        test.KeyName = "ab_inter_interval";
        test.IsActive = true;
        test.ListEventsAB = {"inter_30s", "inter_60s", "inter_60s_b"};
        test.ListRandomRatio = {40, 30, 30};
        // Forcing the group takes chance out of the draw, so the ratios above do not decide the
        // result.
        test.IsForceValue = true;
        test.ForceValue = c.group;
        servicesConfig.abTestConfigs = {test};
        Engine::PlayerPrefs::UseInMemory();  // a user never assigned before
        Load();

        EXPECT_FLOAT_EQ(Game().strengthBar->barSpeed, 12.5f);
        EXPECT_EQ(Game().fullAdsDelayTime, c.interval);
        auto entry = Panel().GetCheatCodeParam("ab_inter_interval");
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->dropdownParam.value, c.group);
        EXPECT_EQ(entry->dropdownParam.selected(), test.ListEventsAB[static_cast<std::size_t>(c.group)]);
        // No group gives 10, so the check below proves that the action wrote the interval again.
        Game().fullAdsDelayTime = 10;
        // Picks the next group, wrapping from 2 to 0. With group 0 drawn the panel picks group 1,
        // yet the interval returns to 30 and not 60.
        entry->dropdownParam.value = (c.group + 1) % 3;
        entry->action(*entry);
        EXPECT_EQ(Game().fullAdsDelayTime, c.interval)
            << "picking a group shows it; the interval follows the drawn group";
    }
}

TEST_F(GameCheatsTest, WithoutAnABTestTheMeterAndTheIntervalKeepTheirValues) {
    ArmyBattle::GameTuning tuning = GameTest::TestTuning();
    // Differs from the 12.5 that the A/B hook sets, so a hook that ran without a test would show.
    tuning.meter.barSpeed = 17;
    Load({}, tuning);
    EXPECT_EQ(Game().strengthBar->barSpeed, 17);
    EXPECT_EQ(Game().fullAdsDelayTime, 30);
}
