// The balance model: the meter position frozen for each rating word, the army a never-losing player
// owns at each level, the level range of the command line and the fights' seeds.

#include <gtest/gtest.h>

#include <set>

#include "app/BalanceModel.h"
#include "game/GameController.h"

namespace {

using App::BandMidpointPercentage;
using App::BandMidpointQ;

TEST(BalanceModelTest, EachWordsMeterPositionIsTheMiddleOfItsBandAndTheGameRatesItSo) {
    const float expectedQ[] = {0.2f, 0.5f, 0.7f, 0.85f, 0.95f};
    const char* words[] = {"Oops!", "Good", "Great", "Awesome", "Perfect"};
    for (std::size_t rating = 0; rating < App::kRatingCount; ++rating) {
        SCOPED_TRACE(words[rating]);
        EXPECT_FLOAT_EQ(BandMidpointQ(rating), expectedQ[rating]);
        EXPECT_EQ(App::RatingWord(rating), words[rating]);
        // The game turns the frozen percentage p back into q = 1 - p in single precision.
        float q = 1.0f - BandMidpointPercentage(rating);
        EXPECT_EQ(ArmyBattle::GameController::RatingIndex(q), rating);
    }
}

TEST(BalanceModelTest, TheArmyGrowsByWhatTheTripledPurseOfEveryWonLevelBuys) {
    ArmyBattle::EconomyTuning values{
        .StartGold = 40, .KillGold = 10, .StartNumberAlly = 10, .StartNumberEnemy = 6, .EnemyEachLevel = 2};
    std::string error;
    auto armies = App::PlanArmies(values, 3, error);
    ASSERT_TRUE(armies) << error;
    ASSERT_EQ(armies->size(), 3u);
    // Level 1: 40 coins buy one soldier for 30. The win pays 3 x 6 x 10 = 180.
    EXPECT_EQ((*armies)[0].allies, 11);
    EXPECT_EQ((*armies)[0].coins, 10);
    EXPECT_EQ((*armies)[0].enemies, 6);
    // Level 2: 190 coins buy one at 70 and one at 110 (10 left). The win pays 3 x 8 x 10 = 240.
    EXPECT_EQ((*armies)[1].allies, 13);
    EXPECT_EQ((*armies)[1].coins, 10);
    EXPECT_EQ((*armies)[1].enemies, 8);
    // Level 3: 250 coins buy one at 150 (100 left); the next costs 190.
    EXPECT_EQ((*armies)[2].allies, 14);
    EXPECT_EQ((*armies)[2].coins, 100);
    EXPECT_EQ((*armies)[2].level, 3);
}

TEST(BalanceModelTest, AnEconomyBeyondTheGamesRangeOrABattleTooLargeIsRefused) {
    ArmyBattle::EconomyTuning values{.StartGold = 0,
                                     .KillGold = 2000000000,
                                     .StartNumberAlly = 10,
                                     .StartNumberEnemy = 6,
                                     .EnemyEachLevel = 2};
    std::string error;
    EXPECT_FALSE(App::PlanArmies(values, 5, error));
    EXPECT_NE(error.find("range at level 1"), std::string::npos) << error;

    values.KillGold = 10;
    values.StartGold = 2000000000;  // buys about 10,000 soldiers at once
    EXPECT_FALSE(App::PlanArmies(values, 5, error));
    EXPECT_NE(error.find("level 1 sets"), std::string::npos) << error;
}

TEST(BalanceModelTest, LevelRangesAreTwoDisplayedLevelsInOrder) {
    struct Case {
        const char* text;
        int first, last;  // 0: refused
    };
    const Case cases[] = {{"1-30", 1, 30}, {"7", 7, 7},      {"3-3", 3, 3}, {"5-3", 0, 0},
                          {"0-4", 0, 0},   {"1-1001", 0, 0}, {"a-b", 0, 0}, {"1-", 0, 0},
                          {"-4", 0, 0},    {"1-2-3", 0, 0},  {"", 0, 0},    {" 1-2", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto range = App::ParseLevelRange(c.text, error);
        if (c.first == 0) {
            EXPECT_FALSE(range);
            EXPECT_FALSE(error.empty());
        } else {
            ASSERT_TRUE(range) << error;
            EXPECT_EQ(range->first, c.first);
            EXPECT_EQ(range->last, c.last);
        }
    }
}

TEST(BalanceModelTest, EveryFightOfARunHasItsOwnSeed) {
    std::set<std::uint64_t> seeds;
    for (int level = 1; level <= 10; ++level)
        for (std::size_t rating = 0; rating < App::kRatingCount; ++rating)
            for (int trial = 0; trial < 10; ++trial)
                seeds.insert(App::FightSeed(1, level, rating, trial));
    EXPECT_EQ(seeds.size(), 500u);
    EXPECT_NE(App::FightSeed(1, 1, 0, 0), App::FightSeed(2, 1, 0, 0));
}

}  // namespace
