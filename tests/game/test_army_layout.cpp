// The economy's and the layout's tables: prices, rating thresholds, enemy blocks, positions and big
// units.

#include <set>

#include "platform/world/Animator.h"
#include "tests/support/GameSceneFixture.h"

namespace GameTest {
namespace {

using ArmyBattle::GameController;

class ArmyLayoutTest : public GameSceneTest {
protected:
    /// Sets level 0 up again with `allies` soldiers owned and `enemies` enemies.
    void SetUp(int allies, int enemies) {
        Game().valueConfig->StartNumberEnemy = enemies;
        // No growth per level, so the number of enemies is exactly the one asked for.
        Game().valueConfig->EnemyEachLevel = 0;
        Record().currentUnitCount = allies;
        Game().InitLevel(0);
    }
    using GameSceneTest::SetUp;
};

TEST_F(ArmyLayoutTest, ThePriceRisesByFortyPerSoldierFromThirtyAndIsNeverBelowZero) {
    Load();
    // The price table below holds only for a starting army of ten.
    ASSERT_EQ(Game().valueConfig->StartNumberAlly, 10);
    // The price is 30 + 40 * (owned - 10), cut off at zero: 20 owned gives 30 + 400 = 430, while 9
    // owned would give -10 and so costs 0.
    for (auto [owned, price] : {std::pair{10, 30}, {11, 70}, {12, 110}, {20, 430}, {9, 0}, {0, 0}}) {
        Record().currentUnitCount = owned;
        EXPECT_EQ(Game().CurrentPrice(), price) << owned << " owned";
    }
}

// RatingIndex turns a quality from 0 to 1 into an index that serves both the word table and the
// font size. Each threshold belongs to the higher rating: 0.39999 is still "Oops!", 0.4 already
// "Good".
TEST_F(ArmyLayoutTest, RatingWordsAndFontSizesFollowTheThresholds) {
    struct Case {
        float q;
        const char* word;
        int fontSize;
    };
    for (const Case& c :
         {Case{0.0f, "Oops!", 100}, Case{0.39999f, "Oops!", 100}, Case{0.4f, "Good", 100},
          Case{0.59999f, "Good", 100}, Case{0.6f, "Great", 100}, Case{0.8f, "Awesome", 100},
          Case{0.89999f, "Awesome", 100}, Case{0.9f, "Perfect", 150}, Case{1.0f, "Perfect", 150}}) {
        std::size_t rating = GameController::RatingIndex(c.q);
        EXPECT_EQ(GameController::handStrengthText[rating], c.word) << "q = " << c.q;
        EXPECT_EQ(GameController::RatingFontSize(rating), c.fontSize) << "q = " << c.q;
    }
}

TEST_F(ArmyLayoutTest, TheFrozenNeedleIsRatedWhereItStands) {
    struct Case {
        float needle;  // bar units; the left marker is at -230
        const char* word;
        int fontSize;
    };
    // The rows fit a quality of 1 - |needle| / 230: -69 gives 0.7, "Great"; 200 gives about 0.13,
    // "Oops!"; and 23 lands right on the 0.9 threshold for "Perfect".
    for (const Case& c : {Case{0, "Perfect", 150}, Case{-230, "Oops!", 100}, Case{23, "Perfect", 150},
                          Case{-69, "Great", 100}, Case{200, "Oops!", 100}}) {
        // A click starts the fight, so each case needs a freshly loaded scene.
        Load();
        SetNeedle(c.needle);
        // Drops what loading has raised, so the list compared below holds the click's events
        // alone, in order.
        events.Clear();
        Game().OnClickFight();
        EXPECT_EQ(Game().effectStrengthBar->labelText->text, c.word) << "needle " << c.needle;
        EXPECT_EQ(Game().effectStrengthBar->labelText->fontSize, c.fontSize) << "needle " << c.needle;
        events.Poll();
        EXPECT_EQ(events.Names(), (std::vector<std::string>{"click_fight", "strength_bar_value"}));
    }
}

TEST_F(ArmyLayoutTest, EnemiesFormOneTwoOrThreeBlocks) {
    Load();
    for (auto [enemies, blocks] : {std::pair{20, 1}, {21, 2}, {30, 2}, {31, 3}}) {
        SetUp(10, enemies);
        // A set keeps each parent once, so its size is the number of blocks in use.
        std::set<Engine::Transform*> parents;
        for (const auto& unit : Game().listEnemy)
            parents.insert(unit->GetTransform().Parent());
        EXPECT_EQ(parents.size(), static_cast<std::size_t>(blocks)) << enemies << " enemies";
        // Units are dealt out in turn: with two blocks, unit 5 goes to group 5 % 2 = 1.
        for (std::size_t i = 0; i < Game().listEnemy.size(); ++i)
            EXPECT_EQ(Game().listEnemy[i]->GetTransform().Parent(), Game().enemyGroup[i % blocks]);
    }
}

TEST_F(ArmyLayoutTest, ElevenSoldiersStandInFourColumnsWithOneBigUnit) {
    Load();
    SetUp(11, 6);
    const auto& allies = Game().listAlly;
    ASSERT_EQ(allies.size(), 11u);
    for (std::size_t i = 0; i < allies.size(); ++i) {
        // Column is the remainder and row the whole quotient, half a unit apart. Index 10 gives
        // column 2 and row 2, thus (1, 0, 1).
        Engine::Vector3 expected{0.5f * static_cast<float>(i % 4), 0, 0.5f * static_cast<float>(i / 4)};
        EXPECT_TRUE(Engine::Approximately(allies[i]->GetTransform().LocalPosition(), expected))
            << "index " << i;
        EXPECT_EQ(allies[i]->GetTransform().Parent(), Game().allyGroup);
        EXPECT_EQ(allies[i]->IsBigUnit(), i == 10) << "index " << i;
    }
    ArmyBattle::CharacterMelee& big = *allies[10];
    EXPECT_TRUE(Engine::Approximately(big.GetTransform().LocalPosition(), {1.0f, 0, 1.0f}));
    // The big unit has five times the hit points of a common one and twice its scale, as the
    // comparison with index 9 shows.
    EXPECT_EQ(big.maxHitPoint, 50.0f);
    EXPECT_TRUE(Engine::Approximately(big.GetTransform().LocalScale(), {0.6f, 0.6f, 0.6f}));
    EXPECT_EQ(allies[9]->maxHitPoint, 10.0f);
    EXPECT_TRUE(Engine::Approximately(allies[9]->GetTransform().LocalScale(), {0.3f, 0.3f, 0.3f}));
}

TEST_F(ArmyLayoutTest, FortyFiveEnemiesFormThreeBlocksOfFifteen) {
    Load();
    SetUp(10, 45);
    const auto& enemies = Game().listEnemy;
    ASSERT_EQ(enemies.size(), 45u);
    for (std::size_t i = 0; i < enemies.size(); ++i) {
        // Place within the unit's own block, since every third unit goes to the same one. Indices
        // 30, 31 and 32 all get k = 10, so each block has its big unit at the same place.
        const int k = static_cast<int>(i) / 3;
        // Enemy rows extend towards negative z, the mirror image of the allies' rows.
        Engine::Vector3 expected{0.5f * static_cast<float>(k % 4), 0, -0.5f * static_cast<float>(k / 4)};
        const ArmyBattle::CharacterMelee& unit = *enemies[i];
        EXPECT_EQ(unit.GetTransform().Parent(), Game().enemyGroup[i % 3]) << "index " << i;
        EXPECT_TRUE(Engine::Approximately(unit.GetTransform().LocalPosition(), expected)) << "index " << i;
        EXPECT_EQ(unit.IsBigUnit(), i == 30 || i == 31 || i == 32) << "index " << i;
        EXPECT_TRUE(unit.isEnemy);
    }
    for (std::size_t i : {30u, 31u, 32u})
        EXPECT_TRUE(Engine::Approximately(enemies[i]->GetTransform().LocalPosition(), {1.0f, 0, -1.0f}));
    EXPECT_EQ(Game().textEnemyCount->text, "Enemy: 45");
}

TEST_F(ArmyLayoutTest, LayingASideOutSetsEveryOneOfItsUnitsIdle) {
    Load();
    Frames(1);
    const auto& allies = Game().listAlly;
    // At least two units, so that a reset reaching only the first would be caught.
    ASSERT_GE(allies.size(), 2u);
    // Puts each unit into a state the reset has to undo; otherwise units that were idle anyway
    // would pass.
    for (const auto& unit : allies) {
        unit->isFighting = true;
        unit->GetAnimator()->SetPose(Engine::AnimatorPose::Win);
    }
    Game().ResetUnitPosition(true);
    // A frame runs before the checks, so the reset must also hold once the units have updated.
    Frames(1);
    for (std::size_t i = 0; i < allies.size(); ++i) {
        EXPECT_FALSE(allies[i]->isFighting) << "index " << i;
        EXPECT_EQ(allies[i]->GetAnimator()->Pose(), Engine::AnimatorPose::Idle) << "index " << i;
    }
}

}  // namespace
}  // namespace GameTest
