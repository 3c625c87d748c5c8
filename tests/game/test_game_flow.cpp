// The road of one fight through a headless game scene, and the economy around it: purse, payment,
// rewarded ads, replay and the free soldier.

#include "frame/EventController.h"
#include "frame/EventList.h"
#include "game/Confetti.h"
#include "game/EffectCoin.h"
#include "game/EffectController.h"
#include "game/HeathBar.h"
#include "platform/sdk/AdMediationSdk.h"
#include "platform/sdk/FullScreenAdOverlay.h"
#include "platform/world/Animator.h"
#include "platform/world/Widget.h"
#include "services/analytics/EventCountModule.h"
#include "tests/support/GameSceneFixture.h"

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
    ASSERT_EQ(game.currentLevelMoney, 0) << "one soldier fell without a kill";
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
    EXPECT_FALSE(game.buttonFight->GetGameObject().ActiveSelf());
    EXPECT_FALSE(game.buttonBuy->GetGameObject().ActiveSelf());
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

TEST_F(GameFlowTest, TheReportedValuesAreTheDisplayedLevelAndTheFrozenMeter) {
    Load();
    ArmyBattle::GameController& game = Game();
    game.InitLevel(6);
    const Qarn::AnalyticEventData* play = LastPushed("play_level");
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->value, 7);
    EXPECT_EQ(std::get<std::int32_t>(*play->param->Find("level")), 7);
    const Qarn::AnalyticEventData* numbered = LastPushed("play_level_7");
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->value, 1);
    EXPECT_EQ(numbered->param->Find("level"), nullptr);

    SetNeedle(46);  // p = 0.2
    game.strengthBar->barSpeed = 0;
    game.OnClickFight();
    const float p = game.strengthBar->percentage();
    ASSERT_GT(std::abs((1 - p) - p), 0.1f) << "a needle where q and p differ";
    const Qarn::AnalyticEventData* meter = LastPushed("strength_bar_value");
    ASSERT_NE(meter, nullptr);
    EXPECT_FLOAT_EQ(meter->value, 1 - p);
    EXPECT_EQ(LastPushed("click_fight")->value, 1);
}

TEST_F(GameFlowTest, TheTriplingButtonIsOfferedAgainAtEveryGameOver) {
    Load();
    ArmyBattle::GameController& game = Game();
    for (bool win : {false, true, false}) {
        SCOPED_TRACE(win ? "won" : "lost");
        game.GameOver(win);
        ASSERT_TRUE(Shown(*game.buttonShowAdsX3));
        Tap(*game.buttonShowAdsX3);  // granted at once in the development host, and hidden
        EXPECT_FALSE(Shown(*game.buttonShowAdsX3));
        Tap(*game.gameOverButonNext);
    }
}

TEST_F(GameFlowTest, AFallenEnemyRaisesItsCoinPopupAndAFallenSoldierNone) {
    Load();
    ArmyBattle::GameController& game = Game();
    ASSERT_NE(game.effectController, nullptr);
    const auto& popups = game.effectController->effectCoinListActive;
    game.AddAllUnitEvent();
    const std::size_t before = popups.size();
    game.listAlly.front()->TakeDamage(1000);
    EXPECT_EQ(popups.size(), before);
    game.listEnemy.front()->TakeDamage(1000);
    EXPECT_EQ(popups.size(), before + 1);
    EXPECT_EQ(game.currentLevelMoney, game.valueConfig->KillGold);
}

// On a device the ads come from the simulated mediation SDK, set to fill every load quickly and to
// close every full-screen ad by itself when it has played.
class DeviceGameTest : public GameFlowTest {
protected:
    void SetUp() override {
        GameFlowTest::SetUp();
        Engine::Application::SetRole(Engine::Role::Device);
        for (auto [name, value] : {std::pair{"sdk.ads.init_latency", "0.1"},
                                   {"sdk.ads.load_latency", "0.1"},
                                   {"sdk.ads.fill_rate", "1"},
                                   {"sdk.ads.auto_close", "1"},
                                   {"sdk.ads.interstitial_seconds", "0.5"}})
            Engine::Settings::Set(name, value);
        servicesConfig.ApplovinConfig.android = {"sdk-key", "inter-unit", "banner-unit", "reward-unit"};
    }
    void TearDown() override {
        GameFlowTest::TearDown();
        Engine::Settings::Clear();
    }
    static std::int32_t Interstitials() {
        return Engine::PlayerPrefs::GetInt(Qarn::EventCountModule::GetSaveKey("show_full_ad"), 0);
    }
    static bool BannerShown() {
        for (const Engine::AdMediationBanner& banner : Engine::AdMediationSdk::Current().Banners())
            if (banner.position == Engine::BannerPosition::BottomCenter && banner.visible)
                return true;
        return false;
    }
};

TEST_F(DeviceGameTest, NextAsksForAnInterstitialAtTheConfiguredInterval) {
    Load();
    ArmyBattle::GameController& game = Game();
    Qarn::IAdsService& ads = *scene.servicesController->Ads();
    ASSERT_TRUE(RunUntil([&] { return ads.IsLoaded(Qarn::AdsEnum::INTERSTITIAL); }, 600));
    game.fullAdsDelayTime = 20;
    game.OnClickGameOverNext();
    ASSERT_TRUE(RunUntil([&] { return Interstitials() == 1; }, 600)) << "the first of the run shows";

    Frames(60 * 12);
    ASSERT_TRUE(ads.IsLoaded(Qarn::AdsEnum::INTERSTITIAL));
    game.OnClickGameOverNext();
    Frames(120);
    EXPECT_EQ(Interstitials(), 1) << "twelve seconds after: too soon";

    Frames(60 * 10);
    game.OnClickGameOverNext();
    EXPECT_TRUE(RunUntil([&] { return Interstitials() == 2; }, 600)) << "twenty-four seconds after";
}

TEST_F(DeviceGameTest, TheBottomBannerIsShownOnTheAdReadyEventOnly) {
    Load();
    ASSERT_FALSE(BannerShown());
    ASSERT_TRUE(RunUntil(BannerShown, 600)) << "the ad service's ready event";
    scene.servicesController->Ads()->Hide(Qarn::AdsEnum::BANNER_BOTTOM);
    ASSERT_FALSE(BannerShown());

    Qarn::EventController::RaiseEvent(Qarn::EventList::Service::FACEBOOK_LOADED);
    Frames(150);  // the services' one-second events, too
    EXPECT_FALSE(BannerShown());

    Qarn::EventController::RaiseEvent(Qarn::EventList::Service::INIT_AD_DONE);
    EXPECT_TRUE(RunUntil(BannerShown, 60));
}

// The offer stays up through the wait after the fight button; a soldier granted then joins the release.
TEST_F(GameFlowTest, AFreeSoldierGrantedDuringTheWaitFightsWithTheOthers) {
    Qarn::PlayerSecret record;
    record.money = 0;
    record.currentUnitCount = 10;
    Load(record);
    ArmyBattle::GameController& game = Game();
    Tap(*game.buttonFight);
    ASSERT_EQ(game.currentGameState, GameState::PrepareToFight);
    ASSERT_TRUE(Shown(*game.buttonShowAdsBuyUnit));
    events.Clear();
    Tap(*game.buttonShowAdsBuyUnit);
    EXPECT_EQ(game.listAlly.size(), 11u);
    EXPECT_NE(events.Find("show_reward_ads_buy_unit"), nullptr);
    ASSERT_TRUE(RunUntil([&] { return game.currentGameState == GameState::Fighting; }));
    std::size_t fighting = 0;
    for (const ArmyBattle::CharacterMelee* unit : Engine::FindObjectsOfType<ArmyBattle::CharacterMelee>(true))
        fighting += !unit->isEnemy && unit->isFighting ? 1 : 0;
    EXPECT_EQ(fighting, 11u);
}

// The unit template hangs each bar under an upright holder: on the player's soldiers and on the
// enemies, turned to face them, a damaged bar narrows towards the screen's right and stays in its row.
TEST_F(GameFlowTest, HealthBarsNarrowTowardsTheScreensRightOnBothArmies) {
    Load();
    Frames(1);
    for (const bool enemy : {false, true}) {
        SCOPED_TRACE(enemy ? "an enemy" : "a soldier");
        ArmyBattle::CharacterMelee& unit = *(enemy ? Game().listEnemy : Game().listAlly).front().Get();
        Engine::Transform& bar = unit.heathBar->GetTransform();
        const Engine::Vector3 full = bar.Position();
        unit.heathBar->SetPercentage(0.25f);
        Frames(1);
        const Engine::Vector3 damaged = bar.Position();
        EXPECT_GT(damaged.x, full.x + 0.1f);
        EXPECT_NEAR(damaged.z, full.z, 1e-3f);
        EXPECT_NEAR(damaged.y, full.y, 1e-3f);
    }
}

// A new set-up drops what the last level left pending: a quick Next must not put the new army in the
// win pose, and a set-up during the wait after the fight button must not start a fight.
TEST_F(GameFlowTest, ANewSetUpCancelsTheLastLevelsDelayedCelebrationAndRelease) {
    Load();
    ArmyBattle::GameController& game = Game();
    FightToTheEnd();
    ASSERT_TRUE(game.gameOverWin->ActiveSelf());
    Tap(*game.gameOverButonNext);  // two frames: well inside the half second
    ASSERT_EQ(game.currentGameState, GameState::Init);
    Frames(40);
    for (const auto& unit : game.listUnit)
        EXPECT_NE(unit->GetAnimator()->Pose(), Engine::AnimatorPose::Win);

    Tap(*game.buttonFight);
    ASSERT_EQ(game.currentGameState, GameState::PrepareToFight);
    game.InitLevel(Record().level);
    Frames(90);
    EXPECT_EQ(game.currentGameState, GameState::Init);
    EXPECT_TRUE(game.strengthBar->isActive);
    EXPECT_TRUE(Shown(*game.buttonFight));
    EXPECT_TRUE(Shown(*game.buttonBuy));
    for (const auto& unit : game.listUnit)
        EXPECT_FALSE(unit->isFighting);
    Tap(*game.buttonFight);  // and the new level can be fought
    EXPECT_EQ(game.currentGameState, GameState::PrepareToFight);
}

// A side with nobody in it loses at the release, as it would at its last death; with both sides empty
// the player wins, since the enemies are counted first.
TEST_F(GameFlowTest, AFightWithAnEmptySideEndsAtTheRelease) {
    struct Case {
        std::int32_t allies, enemies;
        bool win;
    };
    for (const Case& c : {Case{0, 6, false}, Case{10, 0, true}, Case{0, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.allies) + " against " + std::to_string(c.enemies));
        ArmyBattle::GameTuning tuning = TestTuning();
        tuning.values.StartNumberEnemy = c.enemies;
        Load({}, tuning);
        ArmyBattle::GameController& game = Game();
        Record().currentUnitCount = c.allies;
        game.InitLevel(0);
        ASSERT_EQ(game.listAlly.size(), static_cast<std::size_t>(c.allies));
        ASSERT_EQ(game.listEnemy.size(), static_cast<std::size_t>(c.enemies));
        Tap(*game.buttonFight);
        ASSERT_TRUE(RunUntil([&] { return game.currentGameState == GameState::GameOver; }, 62));
        EXPECT_EQ(game.gameOverWin->ActiveSelf(), c.win);
        EXPECT_EQ(Record().level, c.win ? 1 : 0);
    }
}

TEST_F(GameFlowTest, CoinsPursePriceAndLevelStopAtTheirLimitsInsteadOfWrapping) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    Qarn::PlayerSecret record;
    record.money = kMax - 10;
    record.level = kMax - 1;
    Load(record);
    ArmyBattle::GameController& game = Game();
    EXPECT_EQ(game.textLevel->text, "Level 2147483647");

    game.AddMoney(kMax);
    EXPECT_EQ(Record().money, kMax);
    EXPECT_EQ(game.textCurrentMoney->text, "2147483647");
    game.AddMoney(kMin);
    game.AddMoney(kMin);
    EXPECT_EQ(Record().money, kMin);

    game.currentLevelMoney = kMax - 1;
    game.AddTempMoney(game.valueConfig->KillGold);
    EXPECT_EQ(game.currentLevelMoney, kMax);
    game.currentLevelMoney = kMax / 2;
    // A win stops at the last level the stored record can hold, which would be damage beyond.
    Record().level = ArmyBattle::kMaxLevel - 1;
    game.GameOver(true);
    Tap(*game.buttonShowAdsX3);  // the development host grants the tripling at once
    EXPECT_EQ(game.currentLevelMoney, kMax);
    EXPECT_EQ(Record().level, ArmyBattle::kMaxLevel);
    game.GameOver(true);
    EXPECT_EQ(Record().level, ArmyBattle::kMaxLevel);

    Record().currentUnitCount = kMin;
    EXPECT_EQ(game.CurrentPrice(), 0);
    Record().currentUnitCount = kMax;
    EXPECT_EQ(game.CurrentPrice(), kMax);
}

// A cut-down army makes soldiers free: buying never pays the player.
TEST_F(GameFlowTest, BuyingNeverEarnsCoins) {
    Qarn::PlayerSecret record;
    record.money = 40;
    Load(record);
    ArmyBattle::GameController& game = Game();
    for (std::int32_t owned : {game.valueConfig->StartNumberAlly - 1, 0, -1000}) {
        Record().currentUnitCount = owned;
        game.InitLevel(0);
        EXPECT_EQ(game.CurrentPrice(), 0) << owned;
        EXPECT_EQ(game.textBuyCost->text, "0") << owned;
        Tap(*game.buttonBuy);
        EXPECT_EQ(Record().money, 40) << owned;
        EXPECT_EQ(Record().currentUnitCount, owned + 1);
    }
}

// A count beyond what a side can field, stored, tuned or reached by the level, is clamped with a warning.
TEST_F(GameFlowTest, ArmiesBeyondTheLargestTheGameFieldsAreClampedWithAWarning) {
    using ArmyBattle::kMaxArmySize;
    struct Case {
        const char* what;
        std::int32_t stored, startAllies, level;
        std::size_t allies, enemies;
    };
    const Case cases[] = {
        {"a stored soldier count", 10'000'000, 10, 0, kMaxArmySize, 6},
        {"a tuned starting army", 0, 10'000'000, 0, kMaxArmySize, 6},
        {"a stored level", 10, 10, 2'000'000'000, 10, kMaxArmySize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArmyBattle::GameTuning tuning = TestTuning();
        tuning.values.StartNumberAlly = c.startAllies;
        tuning.values.StartNumberEnemy = 6;
        Qarn::PlayerSecret record;
        record.currentUnitCount = c.stored;
        record.level = c.level;
        const auto warnings = Engine::Log::Count(Engine::LogType::Warning);
        Load(record, tuning);
        EXPECT_EQ(Game().listAlly.size(), c.allies);
        EXPECT_EQ(Game().listEnemy.size(), c.enemies);
        EXPECT_LE(Record().currentUnitCount, kMaxArmySize);
        EXPECT_GT(Engine::Log::Count(Engine::LogType::Warning), warnings);
    }
    // An army at the bound buys no more.
    Qarn::PlayerSecret full;
    full.currentUnitCount = kMaxArmySize;
    full.money = std::numeric_limits<std::int32_t>::max();
    Load(full);
    EXPECT_FALSE(Game().buttonBuy->interactable);
    Game().OnClickBuyUnit();
    EXPECT_EQ(Record().currentUnitCount, kMaxArmySize);
}

// On a device the rewarded ad covers the screen: taps go to the ad, never to the game beneath, and a
// reward that comes after the game has moved on is not given.
class DeviceAdsTest : public GameFlowTest {
protected:
    void TearDown() override {
        Engine::Settings::Clear();
        GameFlowTest::TearDown();
    }
    void LoadOnDevice(Qarn::PlayerSecret record) {
        Engine::Application::SetRole(Engine::Role::Device);
        Qarn::Pool::Set<Qarn::PlayerSecret>(record);
        host.emplace();
        ArmyBattle::GameSceneOptions options;
        options.configDir = ARMYBATTLE_ASSETS_DIR;
        options.persistPlayerData = false;
        host->LoadScene([&] { scene = ArmyBattle::BuildGameScene(options); });
        Frames(1);
    }
    Engine::FullScreenAdOverlay* Overlay() {
        return host->GetWorld().FindObjectOfType<Engine::FullScreenAdOverlay>();
    }
    /// Taps the offer until its ad is up (the first loads take a few seconds).
    void OpenRewardedAd(const Engine::Button& offer) {
        for (int attempt = 0; attempt < 20 && !Overlay(); ++attempt) {
            Frames(60);
            Tap(offer);
        }
        ASSERT_NE(Overlay(), nullptr);
    }
    /// Plays the ad to its end and closes it with its close button.
    void WatchToTheEnd() {
        ASSERT_TRUE(RunUntil([&] { return Overlay()->State().playedToEnd && Overlay()->State().canClose; }));
        const Engine::Rect& close = Overlay()->State().closeButton;
        host->Tap(Engine::FullScreenAdOverlay::CanvasToScreen(
            {close.x + close.width * 0.5f, close.y + close.height * 0.5f}));
        ASSERT_TRUE(RunUntil([&] { return Overlay() == nullptr; }, 10));
        Frames(2);  // the reward reaches the game through the main-thread queue
    }
    Qarn::PlayerSecret Broke() {
        Qarn::PlayerSecret record;
        record.money = 0;
        record.currentUnitCount = 10;
        return record;
    }
};

TEST_F(DeviceAdsTest, TapsOnTheGameWhileARewardedAdPlaysDoNothing) {
    LoadOnDevice(Broke());
    ArmyBattle::GameController& game = Game();
    OpenRewardedAd(*game.buttonShowAdsBuyUnit);
    Tap(*game.buttonFight);
    Tap(*game.buttonReplayFight);
    EXPECT_EQ(game.currentGameState, GameState::Init);
    EXPECT_TRUE(game.strengthBar->isActive);
    WatchToTheEnd();
    EXPECT_EQ(game.listAlly.size(), 11u);  // the reward of a watched ad
    EXPECT_FALSE(Shown(*game.buttonShowAdsBuyUnit));
    Tap(*game.buttonFight);  // with the ad gone, taps reach the game again
    EXPECT_EQ(game.currentGameState, GameState::PrepareToFight);
}

TEST_F(DeviceAdsTest, AFreeSoldierGrantedDuringTheFightIsNotGivenAndTheFightEnds) {
    // A short ad, so that its reward comes while the armies fight.
    Engine::Settings::Set("sdk.ads.rewarded_seconds", "2");
    Engine::Settings::Set("sdk.ads.rewarded_close_after", "1");
    LoadOnDevice(Broke());
    ArmyBattle::GameController& game = Game();
    OpenRewardedAd(*game.buttonShowAdsBuyUnit);
    game.OnClickFight();  // the fight began while the ad played
    WatchToTheEnd();
    ASSERT_EQ(game.currentGameState, GameState::Fighting);
    std::size_t soldiers = 0;
    for (const ArmyBattle::CharacterMelee* unit : Engine::FindObjectsOfType<ArmyBattle::CharacterMelee>(true))
        soldiers += unit->isEnemy ? 0 : 1;
    EXPECT_EQ(soldiers, 10u);
    EXPECT_FALSE(Shown(*game.buttonShowAdsBuyUnit));  // the ad counts as watched
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(Qarn::EventCountModule::GetSaveKey("show_reward_ads_buy_unit"), 0),
              0)
        << "the event reports a grant, and none was made";
    ASSERT_TRUE(RunUntil([&] { return game.currentGameState == GameState::GameOver; }));
}

}  // namespace
}  // namespace GameTest
