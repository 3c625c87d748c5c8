// The strength meter, the health bar, the rising popups, the coin spawner and the confetti.

#include <gtest/gtest.h>

#include <optional>

#include "game/Confetti.h"
#include "game/EffectCoin.h"
#include "game/EffectController.h"
#include "game/HeathBar.h"
#include "game/StrengthBar.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/world/Canvas.h"
#include "platform/world/ParticleEffect.h"
#include "platform/world/Widget.h"

namespace GameTest {
namespace {

using ArmyBattle::StrengthBar;

// Exercises the small feedback components on a bare headless scene that holds just a canvas,
// without the game controller. Each test builds its objects by hand, links the references a
// component needs, then advances frames and reads transforms, colours and lists. Time moves only
// with host frames, sixty to a second, so the frame counts below stand for durations. The confetti
// tests extend the fixture with ten bursts and run to points on the game clock instead.
class FeedbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        // Seeded before anything is created, so random positions and sizes repeat from run to run.
        Engine::Random::InitState(3);
        host.emplace();
        // The canvas is made inside LoadScene, so it belongs to the loaded scene; the tests then
        // parent their widgets to it.
        host->LoadScene([&] { canvas = &Engine::CreateObject("Canvas").AddComponent<Engine::Canvas>(); });
    }

    /// A meter with its left end at `left` and the needle at `needle`, both in bar units.
    StrengthBar& MakeBar(float left, float needle) {
        Engine::GameObject& object = Engine::CreateObject("Bar", &canvas->GetTransform());
        auto& bar = object.AddComponent<StrengthBar>();
        Engine::GameObject& leftEnd = Engine::CreateObject("Left", &object.GetTransform());
        leftEnd.GetTransform().SetLocalPosition({left, 0, 0});
        Engine::GameObject& arrow = Engine::CreateObject("Arrow", &object.GetTransform());
        // The meter looks for this image on its first frame and colours it, so the arrow has to
        // carry one.
        arrow.AddComponent<Engine::Image>();
        arrow.GetTransform().SetLocalPosition({needle, 0, 0});
        // Both links are set before any frame runs, since the meter measures the needle against
        // its left end.
        bar.transformLeft = &leftEnd.GetTransform();
        bar.arrow = &arrow.GetTransform();
        return bar;
    }
    float Needle(const StrengthBar& bar) const { return bar.arrow->LocalPosition().x; }

    std::optional<Engine::HeadlessHost> host;
    Engine::Canvas* canvas = nullptr;
};

TEST_F(FeedbackTest, TheMeterReadsItsPositionAsAFractionOfHalfTheBar) {
    // The reading is the needle's distance from the centre over the left end's, whichever side it
    // is on: 115 / 230 = 0.5 on the right, 23 / 230 = 0.1 on the left.
    for (auto [needle, percentage] :
         {std::pair{0.0f, 0.0f}, {-230.0f, 1.0f}, {115.0f, 0.5f}, {-23.0f, 0.1f}}) {
        // No frame runs before the reading, so the needle is still where it was placed.
        StrengthBar& bar = MakeBar(-230, needle);
        EXPECT_FLOAT_EQ(bar.percentage(), percentage) << "needle " << needle;
    }
}

TEST_F(FeedbackTest, TheNeedleTurnsAfterPassingAnEndAndIsColouredByZone) {
    // The end is at 100, so a step of 15 from 95 overshoots to 110. The needle is not pulled back:
    // it turns there, and the reading is 1.1 for that frame.
    StrengthBar& bar = MakeBar(-100, 95);
    host->Frame();  // the first frame: the image is found, the needle moves by 15
    EXPECT_FLOAT_EQ(Needle(bar), 110);
    EXPECT_EQ(bar.direction, -1);
    EXPECT_FLOAT_EQ(bar.percentage(), 1.1f);
    host->Frame();
    EXPECT_FLOAT_EQ(Needle(bar), 95);

    struct Zone {
        float from;  // the needle lands at from + 15 (moving right)
        Engine::Color color;
    };
    // The zones go by distance from the centre: 22 is still red and 23, a tenth of 230, is orange;
    // 97 is orange and 98 yellow. The negative starts land on -23 and -98 and show that the left
    // side has the same borders.
    for (const Zone& zone :
         {Zone{-15, {1, 0, 0, 1}}, Zone{7, {1, 0, 0, 1}}, Zone{8, {1, 0.6f, 0, 1}},
          Zone{-38, {1, 0.6f, 0, 1}}, Zone{82, {1, 0.6f, 0, 1}}, Zone{83, {1, 235.0f / 255, 4.0f / 255, 1}},
          Zone{-113, {1, 235.0f / 255, 4.0f / 255, 1}}}) {
        // Meters from earlier rounds keep moving in the same scene; each one is checked straight
        // after its own first frame.
        StrengthBar& moving = MakeBar(-230, zone.from);
        host->Frame();
        ASSERT_NE(moving._image, nullptr);
        EXPECT_TRUE(Engine::ApproximatelyEqual(moving._image->color, zone.color))
            << "|x| = " << std::fabs(zone.from + 15);
    }
    // Frozen, it stays where it is and keeps its colour.
    StrengthBar& frozen = MakeBar(-230, 40);
    // One frame moves the needle from 40 to 55 and finds the image, so there is a colour to
    // compare before the freeze.
    host->Frame();
    frozen.isActive = false;
    Engine::Color color = frozen._image->color;
    host->RunFrames(3);
    EXPECT_FLOAT_EQ(Needle(frozen), 55);
    EXPECT_EQ(frozen._image->color, color);
}

TEST_F(FeedbackTest, TheHealthBarNarrowsToTheRightAndKeepsItsWorldRotation) {
    Engine::GameObject& unit = Engine::CreateObject("Unit");
    Engine::GameObject& object = Engine::CreateObject("Bar", &unit.GetTransform());
    object.GetTransform().SetLocalPosition({0, 2.5f, 0.1f});
    object.GetTransform().SetLocalScale({2, 1, 1});
    auto& bar = object.AddComponent<ArmyBattle::HeathBar>();
    // The bar shifts right by 1.5 * (1 - fraction) from its first position while its width of 2 is
    // scaled by the fraction. A half gives x 0.75 and width 1; zero gives x 1.5 and width 0.
    bar.SetPercentage(0.5f);
    EXPECT_TRUE(Engine::Approximately(object.GetTransform().LocalPosition(), {0.75f, 2.5f, 0.1f}));
    EXPECT_TRUE(Engine::Approximately(object.GetTransform().LocalScale(), {1, 1, 1}));
    bar.SetPercentage(0);
    EXPECT_TRUE(Engine::Approximately(object.GetTransform().LocalPosition(), {1.5f, 2.5f, 0.1f}));
    EXPECT_EQ(object.GetTransform().LocalScale().x, 0);
    // A fraction below zero is not held at zero: the width becomes 2 * -0.5 = -1 and the shift 1.5
    // * 1.5 = 2.25.
    bar.SetPercentage(-0.5f);
    EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, -1);

    // Turning the unit would turn its child bar too; after the next frame the bar's world angle is
    // back at zero.
    unit.GetTransform().SetEulerAngles({0, 90, 0});
    host->Frame();
    Engine::Vector3 angles = object.GetTransform().EulerAngles();
    EXPECT_NEAR(std::fmod(angles.y + 360, 360), 0, 1e-3);
    EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, -1);
    // The shift stays along the turned parent's x.
    EXPECT_TRUE(Engine::Approximately(object.GetTransform().LocalPosition(), {2.25f, 2.5f, 0.1f}));
}

TEST_F(FeedbackTest, ASecondRiseRestartsFromTheStartAndOnlyItCompletes) {
    Engine::GameObject& object = Engine::CreateObject("Popup", &canvas->GetTransform());
    object.GetTransform().SetLocalPosition({10, -300, 0});
    auto& popup = object.AddComponent<ArmyBattle::EffectCoin>();
    // Starts hidden, so the test also shows that ShowEffect activates the object itself.
    object.SetActive(false);
    int completions = 0;
    popup.onComplete = [&] { ++completions; };

    popup.ShowEffect();
    EXPECT_TRUE(object.ActiveSelf());
    host->RunFrames(30);
    EXPECT_GT(object.GetTransform().LocalPosition().y, -300);
    popup.ShowEffect();  // half a second in: back to the start, the first rise reports nothing
    EXPECT_TRUE(Engine::Approximately(object.GetTransform().LocalPosition(), {10, -300, 0}));
    // The first rise would have ended 30 frames after the restart. No completion after 55 shows
    // that it was dropped and did not hide the popup early.
    host->RunFrames(55);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(object.ActiveSelf());
    // Now 65 frames since the restart, past the one-second rise, so the second rise has completed
    // once.
    host->RunFrames(10);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(object.ActiveSelf());
    EXPECT_NEAR(object.GetTransform().LocalPosition().y, -100, 1e-3);  // 200 units up, on screen too
    // A finished popup stays at the top of its rise until it is reset or shown again.
    popup.ResetPosition();
    EXPECT_TRUE(Engine::Approximately(object.GetTransform().LocalPosition(), {10, -300, 0}));
}

TEST_F(FeedbackTest, APopupFadesOverTheSecondHalfOfItsRiseAndIsWholeAgainAtTheNext) {
    Engine::GameObject& object = Engine::CreateObject("Popup", &canvas->GetTransform());
    object.GetTransform().SetLocalPosition({0, -300, 0});
    auto& popup = object.AddComponent<ArmyBattle::EffectCoin>();
    auto& coin = object.AddComponent<Engine::Image>();
    // The coin starts at an alpha of 0.9 and the label at 1, so a restart that gave both the same
    // alpha would be caught.
    coin.color = {1, 0.8f, 0.1f, 0.9f};
    popup.coinImage = &coin;
    popup.labelText = &Engine::CreateObject("Label", &object.GetTransform()).AddComponent<Engine::Text>();
    popup.labelText->color = {1, 1, 1, 1};
    popup.ShowEffect();
    EXPECT_FLOAT_EQ(popup.labelText->color.a, 1);
    EXPECT_FLOAT_EQ(coin.color.a, 0.9f);
    // Risen three quarters of the way: half faded or more.
    ASSERT_TRUE(host->RunUntil([&] { return object.GetTransform().LocalPosition().y > -150; }, 60));
    host->RunFrames(1);
    // With half of the fade done, the label is at 0.5 and the coin at half of 0.9, which is 0.45;
    // both limits leave a little room above that.
    EXPECT_LT(popup.labelText->color.a, 0.55f);
    EXPECT_LT(coin.color.a, 0.5f);
    // Restarting in the middle of a fade has to bring back the original alphas, not take the faded
    // ones as the new full values.
    popup.ShowEffect();
    EXPECT_FLOAT_EQ(popup.labelText->color.a, 1);
    EXPECT_FLOAT_EQ(coin.color.a, 0.9f);
}

TEST_F(FeedbackTest, EachKillPopsItsOwnCoinAboveTheBodyThatGoesASecondLater) {
    auto& spawner =
        Engine::CreateObject("Coins", &canvas->GetTransform()).AddComponent<ArmyBattle::EffectController>();
    // With no popup placed in advance, the spawner builds one from this template for each kill, so
    // several can rise at once.
    spawner.coinPopupTemplate = Engine::Template("Coin", [](Engine::GameObject& root) {
        root.AddComponent<ArmyBattle::EffectCoin>();
        root.AddComponent<Engine::Image>();
    });
    const Engine::Vector3 bodies[] = {{100, 500, 0}, {300, 700, 0}, {540, 900, 0}};
    for (const Engine::Vector3& body : bodies)
        spawner.StartEffectCoin(body);
    ASSERT_EQ(spawner.effectCoinListActive.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        Engine::Transform& popup = spawner.effectCoinListActive[i]->GetTransform();
        // Popups are listed in the order of the kills, and each starts 100 pixels above its own
        // body.
        EXPECT_TRUE(Engine::Approximately(popup.Position(), bodies[i] + Engine::Vector3{0, 100, 0}));
    }
    host->RunFrames(30);
    Engine::Transform& first = spawner.effectCoinListActive[0]->GetTransform();
    EXPECT_GT(first.Position().y, 600);  // rising in screen pixels (y up from the bottom)
    EXPECT_NEAR(first.Position().x, 100, 1e-3);
    // 65 frames in all, just over a second: the popups have left the list, and their objects are
    // gone from the canvas too.
    host->RunFrames(35);
    EXPECT_TRUE(spawner.effectCoinListActive.empty());
    EXPECT_EQ(spawner.GetTransform().ChildCount(), 0);
}

TEST_F(FeedbackTest, APopupPlacedInAdvanceIsRestartedAtEveryKill) {
    auto& spawner =
        Engine::CreateObject("Coins", &canvas->GetTransform()).AddComponent<ArmyBattle::EffectController>();
    Engine::GameObject& placed = Engine::CreateObject("Placed", &spawner.GetTransform());
    auto& popup = placed.AddComponent<ArmyBattle::EffectCoin>();
    // A popup in this list is used in place of new ones, which is why no template is set here.
    spawner.effectCoinList.push_back(&popup);
    spawner.StartEffectCoin({200, 400, 0});
    host->RunFrames(30);
    // The second kill comes half a second into the rise. The popup must start again from 400 + 100
    // = 500, not from the height it had reached.
    spawner.StartEffectCoin({200, 400, 0});
    EXPECT_TRUE(Engine::Approximately(placed.GetTransform().Position(), {200, 500, 0}));
    EXPECT_TRUE(spawner.effectCoinListActive.empty());
    EXPECT_EQ(spawner.GetTransform().ChildCount(), 1);
    // Counted from the second kill, so this covers the whole restarted rise.
    host->RunFrames(65);
    EXPECT_FALSE(placed.ActiveSelf());  // hidden after its rise, kept for the next kill
    EXPECT_EQ(spawner.effectCoinList.size(), 1u);
}

// Adds a confetti object with ten bursts of three seconds each. Every burst belongs either to the
// waiting list or to the running list, and the tests check that the ten are neither lost nor
// doubled.
class ConfettiTest : public FeedbackTest {
protected:
    void SetUp() override {
        // The base has to run first, as it creates the host and the canvas used below.
        FeedbackTest::SetUp();
        Engine::GameObject& object = Engine::CreateObject("Confetti", &canvas->GetTransform());
        // The bursts are made before the component is added; one added later would be missed when
        // it wakes.
        for (int i = 0; i < 10; ++i)
            Engine::CreateObject("Burst", &object.GetTransform())
                .AddComponent<Engine::ParticleEffect>()
                .duration = 3;
        confetti = &object.AddComponent<ArmyBattle::Confetti>();  // wakes now, finding its bursts
        confetti->maxPosition = {400, 300};
    }
    // Counts active objects directly, so it can disagree with the two lists if a burst is left
    // visible by mistake.
    int Shown() const {
        int shown = 0;
        for (Engine::Transform* child : confetti->GetTransform().Children())
            shown += child->GetGameObject().ActiveSelf();
        return shown;
    }
    /// Runs until `seconds` of game time have passed since the first call of the test.
    void RunTo(double seconds) {
        // The small tolerance keeps rounding in the summed frame times from causing one frame too
        // many.
        while (host->GetWorld().GetClock().time < seconds - 1e-6)
            host->Frame();
    }
    ArmyBattle::Confetti* confetti = nullptr;
};

TEST_F(ConfettiTest, TenBurstsGoUpOneEveryFifthOfASecondAndReturnThreeSecondsLater) {
    EXPECT_EQ(confetti->confettiList.size(), 10u);
    EXPECT_EQ(Shown(), 0);
    confetti->StartEffect();
    // The first burst goes up at once, and the second is not due until 0.2 s.
    RunTo(0.1);
    EXPECT_EQ(confetti->confettiListRunning.size(), 1u);
    // Launches at 0, 0.2 and so on up to 1.8 s make ten, which uses up the waiting bursts.
    RunTo(1.95);
    EXPECT_EQ(confetti->confettiListRunning.size(), 10u);
    EXPECT_EQ(Shown(), 10);
    RunTo(2.9);
    EXPECT_TRUE(confetti->confettiList.empty());  // the launches since 2.0 s found the queue empty
    // The bursts launched at 0 and 0.2 s are back by now and have been sent up again, so ten are
    // still running.
    RunTo(3.35);
    EXPECT_EQ(confetti->confettiListRunning.size(), 10u);  // the first burst went up again right away
    // Position and size are drawn at random for each launch, so ranges are checked here and not
    // exact values.
    for (Engine::ParticleEffect* burst : confetti->confettiListRunning) {
        Engine::Transform& transform = burst->GetTransform();
        EXPECT_LE(std::fabs(transform.LocalPosition().x), 400);
        EXPECT_LE(std::fabs(transform.LocalPosition().y), 300);
        EXPECT_GE(transform.LocalScale().x, 0.5f);
        EXPECT_LE(transform.LocalScale().x, 1.5f);
    }
}

TEST_F(ConfettiTest, StoppingEndsLaunchesAndStoppingAtOnceHidesEverything) {
    confetti->StartEffect();
    RunTo(0.5);
    // Recorded rather than written as a number, since what matters is that it stays the same after
    // the stop.
    const std::size_t running = confetti->confettiListRunning.size();
    confetti->StopEffectNormally();
    RunTo(1.5);
    EXPECT_EQ(confetti->confettiListRunning.size(), running);  // no new launch, the old ones still up
    // The last launch came before 0.5 s, so three seconds later each burst has returned by itself.
    RunTo(4);
    EXPECT_TRUE(confetti->confettiListRunning.empty());
    EXPECT_EQ(confetti->confettiList.size(), 10u);
    EXPECT_EQ(Shown(), 0);

    confetti->StartEffect();
    RunTo(5);
    ASSERT_GT(Shown(), 0);
    confetti->StopEffectImmediately();
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(confetti->confettiList.size(), 10u);
    // Waits past the time when the bursts cut off at 5 s would have returned by themselves. A
    // return still pending from before the reset would queue a burst a second time and make the
    // list longer than ten.
    RunTo(9);
    EXPECT_EQ(Shown(), 0);
    EXPECT_EQ(confetti->confettiList.size(), 10u);

    // A new celebration within three seconds of a reset queues no burst twice.
    confetti->StartEffect();
    RunTo(9.5);
    // Starts again while bursts from the start half a second earlier are still up, so returns due
    // from that round overlap with the new one.
    confetti->StartEffect();
    RunTo(14);
    // Joins both lists, so a burst that is waiting and running at the same time shows up as a
    // duplicate.
    std::vector<Engine::ParticleEffect*> all = confetti->confettiList;
    all.insert(all.end(), confetti->confettiListRunning.begin(), confetti->confettiListRunning.end());
    // `std::unique` compares neighbours only, so equal pointers have to be brought together first.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
    // No duplicates and a total of ten together mean that no burst was lost either.
    EXPECT_EQ(all.size(), 10u);
}

}  // namespace
}  // namespace GameTest
