// The road of one fight through a headless game scene, and the economy around it: purse, payment,
// rewarded ads, replay and the free soldier.

#include "GameSceneFixture.h"
#include "frame/EventController.h"
#include "frame/EventList.h"
#include "game/Confetti.h"
#include "game/EffectCoin.h"
#include "platform/world/Animator.h"
#include "platform/world/Widget.h"

namespace GameTest {
namespace {

using ArmyBattle::GameState;

bool Shown(const Engine::Component& component) {
    return component.GetGameObject().ActiveInHierarchy();
}

class GameFlowTest : public GameSceneTest {
protected:
    /// Taps the fight button with the needle at the meter's centre and plays the fight to its end.
    void FightToTheEnd() {
        SetNeedle(0);
        Game().strengthBar->barSpeed = 0;  // keep the needle where it was put while the tap lands
        Tap(*Game().buttonFight);
        ASSERT_EQ(Game().currentGameState, GameState::PrepareToFight);
        ASSERT_TRUE(RunUntil([&] { return Game().currentGameState == GameState::GameOver; }));
    }
};

TEST_F(GameFlowTest, OneFightFromTheButtonToNextReportsPaysAndAdvances) {
    Load();
    ArmyBattle::GameController& game = Game();
    // The shipped tuning's first level.
    const int startAllies = 10, startEnemies = 7, killGold = game.valueConfig->KillGold;

    // A new player: the starting army, the first level, "play_level" then "play_level_1".
    EXPECT_EQ(Record().currentUnitCount, startAllies);
    EXPECT_EQ(Record().money, game.valueConfig->StartGold);
    EXPECT_EQ(game.listAlly.size(), static_cast<std::size_t>(startAllies));
    EXPECT_EQ(game.listEnemy.size(), static_cast<std::size_t>(startEnemies));
    EXPECT_EQ(game.textLevel->text, "Level 1");
    EXPECT_EQ(events.Names(), (std::vector<std::string>{"play_level", "play_level_1"}));
    const PushedEvent& play = events.events[0];
    EXPECT_EQ(play.params.at("level"), "1");
    EXPECT_EQ(play.params.at("count"), "1");
    EXPECT_TRUE(play.params.contains("Dx"));
    EXPECT_TRUE(play.params.contains("Dy"));
    EXPECT_EQ(play.params.size(), 4u);
    EXPECT_EQ(events.events[1].params.size(), 3u);  // count, Dx, Dy only
    events.Clear();

    // The fight button: the rating word, then "click_fight" and "strength_bar_value".
    FightToTheEnd();
    EXPECT_EQ(game.effectStrengthBar->labelText->text, "Perfect");
    EXPECT_EQ(game.effectStrengthBar->labelText->fontSize, 150);
    ASSERT_GE(events.events.size(), 2u);
    EXPECT_EQ(events.events[0].name, "click_fight");
    EXPECT_EQ(events.events[1].name, "strength_bar_value");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(events.events[i].params.at("count"), "1");
        EXPECT_EQ(events.events[i].params.size(), 3u);
    }

    // Won: every enemy paid into the purse, the level advanced, the result screen shows.
    EXPECT_TRUE(game.listEnemy.empty());
    EXPECT_EQ(game.currentLevelMoney, startEnemies * killGold);
    EXPECT_EQ(game.textCurrentLevelMoney->text, std::to_string(startEnemies * killGold));
    EXPECT_EQ(Record().level, 1);
    EXPECT_TRUE(game.gameOverWin->ActiveInHierarchy());
    EXPECT_FALSE(game.gameOverLost->ActiveInHierarchy());
    EXPECT_TRUE(Shown(*game.buttonShowAdsX3));
    EXPECT_TRUE(Shown(*game.gameOverButonNext));
    EXPECT_TRUE(game.confetti->isShowingConfetti);
    EXPECT_GE(game.gameOverWin->GetTransform().LocalScale().x, 1);  // the banner's growth has begun
    EXPECT_LT(game.gameOverWin->GetTransform().LocalScale().x, 1.1f);
    Frames(32);  // the banner has grown and, half a second after the end, the survivors celebrate
    EXPECT_NEAR(game.gameOverWin->GetTransform().LocalScale().x, 1.5f, 1e-3);
    ASSERT_FALSE(game.listUnit.empty());
    for (const auto& survivor : game.listUnit)
        EXPECT_EQ(survivor->GetAnimator()->Pose(), Engine::AnimatorPose::Win);

    // Next pays the purse and sets the next level up.
    events.Clear();
    std::int32_t coins = Record().money;
    Tap(*game.gameOverButonNext);
    EXPECT_EQ(game.currentGameState, GameState::Init);
    EXPECT_EQ(Record().money, coins + startEnemies * killGold);
    EXPECT_EQ(game.textCurrentMoney->text, std::to_string(Record().money));
    EXPECT_EQ(game.currentLevelMoney, 0);
    EXPECT_EQ(game.textLevel->text, "Level 2");
    EXPECT_FALSE(game.confetti->isShowingConfetti);
    EXPECT_TRUE(game.strengthBar->isActive);
    EXPECT_EQ(game.listEnemy.size(),
              static_cast<std::size_t>(startEnemies + game.valueConfig->EnemyEachLevel));
    ASSERT_NE(events.Find("play_level"), nullptr);
    EXPECT_EQ(events.Find("play_level")->params.at("level"), "2");
    EXPECT_EQ(events.Find("play_level")->params.at("count"), "2");
    EXPECT_NE(events.Find("play_level_2"), nullptr);
}

TEST_F(GameFlowTest, TheFirstLevelIsWonWithAGoodRating) {
    // The shipped tuning: a new player's army beats the first level's enemies with a middling tap.
    for (float needle : {100.0f, 115.0f, -135.0f}) {
        for (std::uint64_t seed = 1; seed <= 2; ++seed) {
            Load();
            Engine::Random::InitState(seed);
            SetNeedle(needle);
            Game().strengthBar->barSpeed = 0;
            Game().OnClickFight();
            EXPECT_EQ(Game().effectStrengthBar->labelText->text, "Good");
            ASSERT_TRUE(RunUntil([&] { return Game().currentGameState == GameState::GameOver; }));
            EXPECT_TRUE(Game().gameOverWin->ActiveSelf()) << "needle " << needle << ", seed " << seed;
            EXPECT_EQ(Record().level, 1);
        }
    }
}

TEST_F(GameFlowTest, AfterALossTheTripledPurseIsPaidAndTheLevelStays) {
    Qarn::PlayerSecret record;
    record.money = 0;
    record.currentUnitCount = 1;
    record.level = 3;
    Load(record);
    ArmyBattle::GameController& game = Game();
    FightToTheEnd();
    ASSERT_TRUE(game.gameOverLost->ActiveInHierarchy());
    EXPECT_FALSE(game.gameOverWin->ActiveInHierarchy());
    EXPECT_EQ(Record().level, 3);
    const std::int32_t purse = game.currentLevelMoney;
    EXPECT_EQ(purse % game.valueConfig->KillGold, 0);

    events.Clear();
    ASSERT_TRUE(Shown(*game.buttonShowAdsX3));
    Tap(*game.buttonShowAdsX3);  // the development host grants the reward at once
    EXPECT_EQ(game.currentLevelMoney, 3 * purse);
    EXPECT_FALSE(Shown(*game.buttonShowAdsX3));
    EXPECT_NE(events.Find("show_reward_ads_x3_money"), nullptr);

    Tap(*game.gameOverButonNext);
    EXPECT_EQ(Record().money, 3 * purse);
    EXPECT_EQ(Record().level, 3);
    EXPECT_EQ(game.textLevel->text, "Level 4");
}

TEST_F(GameFlowTest, TriplingIsOfferedWithAnEmptyPurseAndReplayDiscardsThePurse) {
    Qarn::PlayerSecret record;
    record.money = 5;
    record.currentUnitCount = 1;
    record.level = 10;
    Load(record);
    ArmyBattle::GameController& game = Game();
    FightToTheEnd();
    ASSERT_TRUE(game.gameOverLost->ActiveInHierarchy());
    EXPECT_TRUE(Shown(*game.buttonShowAdsX3));

    events.Clear();
    game.currentLevelMoney = 40;
    Tap(*game.buttonReplayFight);
    EXPECT_EQ(game.currentGameState, GameState::Init);
    EXPECT_EQ(Record().money, 5);  // the purse was not paid
    EXPECT_EQ(game.currentLevelMoney, 0);
    const PushedEvent* replay = events.Find("replay_level");
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->params.at("level"), "11");
    // The set-up's own events come before the replay's.
    EXPECT_EQ(events.Names().back(), "replay_level");
}

TEST_F(GameFlowTest, TheFreeSoldierFightsThisAttemptOnly) {
    Qarn::PlayerSecret record;
    record.money = 0;
    record.currentUnitCount = 10;
    Load(record);
    ArmyBattle::GameController& game = Game();
    ASSERT_TRUE(Shown(*game.buttonShowAdsBuyUnit));  // coins are short of the price
    EXPECT_FALSE(game.buttonBuy->interactable);
    const std::int32_t price = game.CurrentPrice();

    events.Clear();
    Tap(*game.buttonShowAdsBuyUnit);
    EXPECT_EQ(game.listAlly.size(), 11u);
    EXPECT_EQ(Record().currentUnitCount, 10);
    EXPECT_EQ(game.CurrentPrice(), price);
    EXPECT_FALSE(Shown(*game.buttonShowAdsBuyUnit));
    EXPECT_NE(events.Find("show_reward_ads_buy_unit"), nullptr);
    EXPECT_EQ(game.textUnitCount->text, "Ally: 11");

    game.InitLevel(Record().level);
    Frames(1);  // the old units go at the end of the frame
    EXPECT_EQ(game.listAlly.size(), 10u);
    EXPECT_EQ(Engine::FindObjectsOfType<ArmyBattle::CharacterMelee>(true).size(), 10u + 7u);
    EXPECT_TRUE(Shown(*game.buttonShowAdsBuyUnit));
}

TEST_F(GameFlowTest, BuyingPaysTheRisingPriceAndStopsWhenCoinsAreShort) {
    Qarn::PlayerSecret record;
    record.money = 100;  // 30 + 70: exactly two soldiers
    record.currentUnitCount = 10;
    Load(record);
    ArmyBattle::GameController& game = Game();
    EXPECT_EQ(game.textBuyCost->text, "30");
    EXPECT_TRUE(game.buttonBuy->interactable);
    EXPECT_FALSE(Shown(*game.buttonShowAdsBuyUnit));

    events.Clear();
    Tap(*game.buttonBuy);
    EXPECT_EQ(Record().money, 70);
    EXPECT_EQ(game.textBuyCost->text, "70");
    Tap(*game.buttonBuy);
    EXPECT_EQ(Record().money, 0);
    EXPECT_EQ(Record().currentUnitCount, 12);
    EXPECT_EQ(game.listAlly.size(), 12u);
    EXPECT_EQ(game.textCurrentMoney->text, "0");
    EXPECT_FALSE(game.buttonBuy->interactable);
    EXPECT_TRUE(Shown(*game.buttonShowAdsBuyUnit));
    Tap(*game.buttonBuy);   // not interactable: nothing happens
    game.OnClickBuyUnit();  // and asked directly, too few coins
    EXPECT_EQ(Record().currentUnitCount, 12);
    EXPECT_EQ(events.Names(), (std::vector<std::string>{"click_buy_unit", "click_buy_unit"}));
}

TEST_F(GameFlowTest, ANewRecordGetsTheStartingCoinsAndArmyAndZeroCoinsStayZero) {
    ArmyBattle::GameTuning tuning = TestTuning();
    tuning.values.StartGold = 250;
    Load({}, tuning);
    EXPECT_EQ(Record().money, 250);
    EXPECT_EQ(Record().currentUnitCount, tuning.values.StartNumberAlly);

    Qarn::PlayerSecret broke;
    broke.money = 0;
    broke.currentUnitCount = 0;
    Load(broke, tuning);
    EXPECT_EQ(Record().money, 0);
    EXPECT_EQ(Record().currentUnitCount, tuning.values.StartNumberAlly);
}

TEST_F(GameFlowTest, NumberedLevelEventsStopAfterTheFiftiethLevel) {
    struct Case {
        std::int32_t level;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{6, {"play_level", "play_level_7"}}, Case{49, {"play_level", "play_level_50"}},
                          Case{50, {"play_level"}}}) {
        Load();
        events.Clear();
        Game().InitLevel(c.level);
        events.Poll();
        EXPECT_EQ(events.Names(), c.names) << "level " << c.level;
        EXPECT_EQ(events.events[0].params.at("level"), std::to_string(c.level + 1));
    }
}

TEST_F(GameFlowTest, VisibilityFollowsTheState) {
    Load();
    ArmyBattle::GameController& game = Game();
    Engine::GameObject& coinDisplay = game.textCurrentMoney->GetTransform().Parent()->GetGameObject();
    struct Row {
        GameState state;
        bool init, fighting, over, coins, purse;
    };
    for (const Row& row : {Row{GameState::Init, true, false, false, true, false},
                           Row{GameState::PrepareToFight, true, false, false, true, false},
                           Row{GameState::Fighting, false, true, false, false, true},
                           Row{GameState::GameOver, false, false, true, true, true}}) {
        game.SetState(row.state);
        EXPECT_EQ(game.groupInit->ActiveSelf(), row.init);
        EXPECT_EQ(game.groupFighting->ActiveSelf(), row.fighting);
        EXPECT_EQ(game.groupGameOver->ActiveSelf(), row.over);
        EXPECT_EQ(coinDisplay.ActiveSelf(), row.coins);
        EXPECT_EQ(game.textCurrentLevelMoney->GetGameObject().ActiveSelf(), row.purse);
    }
    EXPECT_FALSE(game.groupUnitCount->ActiveSelf());
    EXPECT_FALSE(game.effectStrengthBar->GetGameObject().ActiveSelf());
}

TEST_F(GameFlowTest, ReleaseComesOneSecondAfterTheFightButtonWithTheFrozenMeter) {
    Load();
    ArmyBattle::GameController& game = Game();
    SetNeedle(115);  // p = 0.5
    game.strengthBar->barSpeed = 0;
    game.OnClickFight();
    EXPECT_FALSE(game.strengthBar->isActive);
    EXPECT_FALSE(Shown(*game.buttonFight));
    EXPECT_EQ(game.effectStrengthBar->labelText->text, "Good");
    EXPECT_EQ(game.effectStrengthBar->labelText->fontSize, 100);
    Frames(58);
    EXPECT_EQ(game.currentGameState, GameState::PrepareToFight);
    Frames(3);
    ASSERT_EQ(game.currentGameState, GameState::Fighting);
    EXPECT_TRUE(game.buttonFight->GetGameObject().ActiveSelf());  // shown again, in a hidden group
    EXPECT_TRUE(game.buttonBuy->GetGameObject().ActiveSelf());
    for (const auto& unit : game.listAlly) {
        EXPECT_NEAR(unit->strengthMultiply, 2 * std::exp(-1.8f) + 0.5f, 1e-5);
        EXPECT_EQ(unit->gameController, &game);
    }
    for (const auto& unit : game.listEnemy)
        EXPECT_EQ(unit->strengthMultiply, 1.0f);
}

}  // namespace
}  // namespace GameTest
