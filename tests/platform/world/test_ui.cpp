// The reference canvas scaled to screens, widget rectangles, and button clicks through the UI event
// system.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/world/Button.h"
#include "platform/world/Canvas.h"
#include "platform/world/EventSystem.h"
#include "platform/world/Widget.h"

using namespace Engine;

namespace {

void ExpectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.width, expected.width, 1e-3f);
    EXPECT_NEAR(actual.height, expected.height, 1e-3f);
}

TEST(Canvas, FitsTheReferenceCanvasIntoTheSafeArea) {
    struct Case {
        int width, height;
        Rect safeArea;
        float scale;
        Vector2 topLeft;
    };
    const Case cases[] = {
        {1080, 1920, {0, 0, 1080, 1920}, 1.0f, {0, 1920}},
        {540, 960, {0, 0, 540, 960}, 0.5f, {0, 960}},
        {1080, 2400, {0, 100, 1080, 2200}, 1.0f, {0, 100 + 1100 + 960}},         // taller: centred vertically
        {1920, 1080, {0, 0, 1920, 1080}, 0.5625f, {(1920 - 607.5f) / 2, 1080}},  // landscape: pillars
        {800, 600, {0, 0, 0, 0}, 600.0f / 1920, {(800 - 1080 * 600.0f / 1920) / 2, 600}},  // no safe area
    };
    for (const Case& c : cases) {
        ScreenState screen{c.width, c.height, 420, c.safeArea};
        CanvasLayout layout = ComputeCanvasLayout(screen);
        EXPECT_NEAR(layout.scale, c.scale, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(layout.topLeft.x, c.topLeft.x, 1e-3f);
        EXPECT_NEAR(layout.topLeft.y, c.topLeft.y, 1e-3f);
        Vector2 round = layout.ScreenToCanvas(layout.CanvasToScreen(Vector2{300, 1500}));
        EXPECT_NEAR(round.x, 300, 1e-2f);
        EXPECT_NEAR(round.y, 1500, 1e-2f);
    }
    CanvasLayout half = ComputeCanvasLayout(ScreenState{540, 960, 420, {0, 0, 540, 960}});
    ExpectRect(half.CanvasToScreen(Rect{0, 0, 1080, 200}), Rect{0, 860, 540, 100});  // the top bar
}

class UiTest : public ::testing::Test {
protected:
    HeadlessHost host{HeadlessOptions{540, 960, 420}};
    World& world = host.GetWorld();
    GameObject* canvasObject = nullptr;
    Button* fight = nullptr;
    int clicks = 0;

    void SetUp() override {
        Log::SetConsoleEnabled(false);
        host.LoadScene([&] {
            canvasObject = &world.CreateObject("canvas");
            canvasObject->AddComponent<Canvas>();
            GameObject& group = world.CreateObject("groupInit", &canvasObject->GetTransform());
            GameObject& button = world.CreateObject("buttonFight", &group.GetTransform());
            fight = &button.AddComponent<Button>();
            fight->SetCanvasRect(Rect{340, 1600, 400, 150});  // the Fight button's zone
            GameObject& label = world.CreateObject("label", &button.GetTransform());
            auto& text = label.AddComponent<Text>();
            text.text = "FIGHT";
            text.raycastTarget = true;  // even a label that takes pointers passes them to its button
            text.size = {200, 60};
        });
        fight->onClick.AddListener([this] { ++clicks; });
    }
};

TEST_F(UiTest, WidgetRectanglesFollowTheCanvasAndTheirTransforms) {
    ExpectRect(fight->CanvasRect(), Rect{340, 1600, 400, 150});
    // On a 540 × 960 screen: half size, and y flipped to the bottom-left origin.
    ExpectRect(fight->ScreenRect(), Rect{170, 960 - 0.5f * 1750, 200, 75});
    EXPECT_NEAR(fight->ScreenCenter().x, 270, 1e-3f);
    EXPECT_NEAR(fight->ScreenCenter().y, 960 - 0.5f * 1675, 1e-3f);

    fight->GetTransform().SetLocalScale({1.2f, 1.2f, 1});  // a pulse grows the touch area too
    EXPECT_NEAR(fight->ScreenRect().width, 240, 1e-3f);

    world.GetScreen() = ScreenState{1080, 1920, 420, {0, 0, 1080, 1920}};  // the screen changes size
    host.Frame();
    fight->GetTransform().SetLocalScale({1, 1, 1});
    ExpectRect(fight->ScreenRect(), Rect{340, 1920 - 1750, 400, 150});
}

TEST_F(UiTest, TapInsideClicksOnceAndListenersCanBeRemoved) {
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(clicks, 1);
    // On the label inside the button: still the button.
    host.Tap(fight->ScreenCenter() + Vector2{40, 0});
    EXPECT_EQ(clicks, 2);
    host.Tap({5, 5});  // elsewhere
    EXPECT_EQ(clicks, 2);

    int other = 0;
    auto id = fight->onClick.AddListener([&] { ++other; });
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(other, 1);
    EXPECT_TRUE(fight->onClick.RemoveListener(id));
    EXPECT_FALSE(fight->onClick.RemoveListener(id));
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(other, 1);
    EXPECT_EQ(clicks, 4);
}

// Every way a press does not become a click.
TEST_F(UiTest, NoClickWhenNotInteractableSwitchedOffHiddenCoveredOrReleasedOutside) {
    fight->interactable = false;
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(clicks, 0);
    fight->interactable = true;

    world.GetSystem<EventSystem>().SetEnabled(false);  // the cheat panel's switch
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(clicks, 0);
    world.GetSystem<EventSystem>().SetEnabled(true);

    host.PressPointer(fight->ScreenCenter());  // press inside, release outside
    host.Frame();
    EXPECT_TRUE(fight->IsPressed());
    host.ReleasePointer({5, 5});
    host.Frame();
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(fight->IsPressed());

    host.PressPointer(fight->ScreenCenter());  // switched off while held
    host.Frame();
    world.GetSystem<EventSystem>().SetEnabled(false);
    world.GetSystem<EventSystem>().SetEnabled(true);
    host.ReleasePointer(fight->ScreenCenter());
    host.Frame();
    EXPECT_EQ(clicks, 0);

    fight->GetGameObject().GetTransform().Parent()->GetGameObject().SetActive(false);  // its group hidden
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(clicks, 0);
    fight->GetGameObject().GetTransform().Parent()->GetGameObject().SetActive(true);

    // A dimming layer drawn above it takes the tap.
    GameObject& dim = world.CreateObject("dim", &canvasObject->GetTransform());
    dim.AddComponent<Image>().SetCanvasRect(Rect{0, 200, 1080, 1720});
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(clicks, 0);
    dim.SetActive(false);
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, ListenersThatThrowOrChangeTheListDoNotStopTheClick) {
    int later = 0;
    fight->onClick.RemoveAllListeners();
    fight->onClick.AddListener([] { throw std::runtime_error("boom"); });
    fight->onClick.AddListener([&] {
        ++later;
        fight->onClick.AddListener([&] { later += 100; });  // joins from the next click
    });
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(later, 1);
    host.Tap(fight->ScreenCenter());
    EXPECT_EQ(later, 102);

    // A button destroyed by its own listener is fine, and the event system forgets it.
    fight->onClick.AddListener([&] { world.Destroy(fight->GetGameObject()); });
    host.Tap(fight->ScreenCenter());
    host.Tap({270, 100});
    EXPECT_TRUE(world.GetSystem<EventSystem>().WidgetsInDrawOrder().empty());
}

}  // namespace
