// What the desktop renderer would draw for a known scene, read in the headless host.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/desktop/SceneReader.h"
#include "platform/headless/HeadlessHost.h"
#include "tests/platform/desktop/TestScene.h"

namespace {

using Engine::DrawList;
using Engine::WidgetKind;

// Tests start from the same loaded scene after one frame, change components through the pointers
// kept in `scene`, and then call Read. Reading does not advance the world: a new pose, material or
// transform shows in the next Read without a frame, while pointer input needs host.Frame() first.
// Those pointers lead into the host's world and own nothing, so they are good only while that
// scene is loaded.
class SceneReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        host.LoadScene([&] { scene = DesktopTest::BuildTestScene(); });
        host.Frame();
    }
    // Fills a fresh list and returns it by value, so a test can hold a picture from before a
    // change next to one from after it.
    DrawList Read() {
        DrawList list;
        Engine::ReadScene(host.GetWorld(), list);
        return list;
    }

    // The expected numbers below depend on this window size: 540 is half the canvas width of 1080,
    // and 960 is the height used to flip y.
    Engine::HeadlessHost host{Engine::HeadlessOptions{540, 960, 160}};
    DesktopTest::TestScene scene;
};

// The two effects are told apart by their parents: the hit effect hangs from a unit and counts as
// a world effect, the confetti hangs from the canvas and counts as a widget. The two texts are the
// title and the button's caption.
TEST_F(SceneReaderTest, CountsWhatTheSceneShowsByKind) {
    DrawList list = Read();
    EXPECT_EQ(list.width, 540);
    EXPECT_EQ(list.height, 960);
    EXPECT_EQ(list.grounds.size(), 1u);
    EXPECT_EQ(list.units.size(), 8u);
    EXPECT_EQ(list.bars.size(), 8u);
    EXPECT_EQ(list.worldEffects.size(), 1u);
    EXPECT_EQ(list.CountWidgets(WidgetKind::Text), 2);  // the hidden one is left out
    EXPECT_EQ(list.CountWidgets(WidgetKind::Image), 1);
    EXPECT_EQ(list.CountWidgets(WidgetKind::Button), 1);
    EXPECT_EQ(list.CountWidgets(WidgetKind::Effect), 1);
    EXPECT_EQ(list.unknownMeshes, 0);
    EXPECT_TRUE(list.banners.empty());
    EXPECT_FALSE(list.hasAdOverlay);
}

TEST_F(SceneReaderTest, UnitsComeFarFirstAtTheCameraProjection) {
    DrawList list = Read();
    ASSERT_EQ(list.units.size(), 8u);
    // Equal depths are allowed, because the four units of a row stand at the same z.
    for (std::size_t i = 1; i < list.units.size(); ++i)
        EXPECT_GE(list.units[i - 1].depth, list.units[i].depth);
    // The enemies stand farther away, so they come first and higher on the screen.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list.units[static_cast<std::size_t>(i)].color, DesktopTest::kEnemy);
        EXPECT_EQ(list.units[static_cast<std::size_t>(i) + 4].color, DesktopTest::kAlly);
        // Screen y grows downwards here, so a smaller foot.y is higher up. Index 4 is the first
        // ally, and stands for the whole nearer row.
        EXPECT_LT(list.units[static_cast<std::size_t>(i)].foot.y, list.units[4].foot.y);
    }
    // A unit's foot is the camera's screen point turned to a top-left origin; its head is above it.
    const Engine::Vector3 screen =
        scene.camera->WorldToScreenPoint(scene.bodies[0]->GetTransform().Position());
    // The unit is searched for by position, since the depth order does not say which ally of the
    // row comes first. A camera y of 300, for example, must come out as a foot.y of 960 - 300 =
    // 660.
    auto ally = std::find_if(list.units.begin(), list.units.end(), [&](const Engine::UnitDraw& unit) {
        return std::abs(unit.foot.x - screen.x) < 0.01f && std::abs(unit.foot.y - (960 - screen.y)) < 0.01f;
    });
    ASSERT_NE(ally, list.units.end());
    EXPECT_LT(ally->top.y, ally->foot.y);
    EXPECT_GT(ally->radius, 0);
}

// Two different units are changed, so each count must come out as exactly one: a pose or shader
// that leaked to other units would raise it. The low alpha must also reach the draw list
// unchanged.
TEST_F(SceneReaderTest, PosesAndFlatBodiesFollowTheAnimatorAndMaterial) {
    auto* animator = scene.bodies[0]->GetGameObject().GetComponent<Engine::Animator>();
    animator->SetPose(Engine::AnimatorPose::Dead);
    scene.bodies[1]->material.shader = Engine::kShaderUnlitColor;
    scene.bodies[1]->material.color.a = 0.1f;
    DrawList list = Read();
    int dead = 0;
    int flat = 0;
    for (const Engine::UnitDraw& unit : list.units) {
        dead += unit.pose == Engine::AnimatorPose::Dead;
        if (unit.flat) {
            ++flat;
            EXPECT_FLOAT_EQ(unit.color.a, 0.1f);
        }
    }
    EXPECT_EQ(dead, 1);
    EXPECT_EQ(flat, 1);
}

TEST_F(SceneReaderTest, BarsShrinkToTheRightAndVanishAtZero) {
    DrawList full = Read();
    // The health bar's own rule for a fraction p: local x = (1 - p) * 1.5, x scale = p.
    auto setFraction = [&](std::size_t index, float p) {
        Engine::Transform& bar = *scene.bars[index];
        // At p = 0.5 the bar moves to x = 0.75 with scale 0.5; at p = 0 it has no width left and
        // must drop out of the list, leaving 7 of 8.
        bar.SetLocalPosition({(1 - p) * 1.5f, 2.6f, 0});
        bar.SetLocalScale({p, 0.12f, 0.12f});
    };
    setFraction(0, 0.5f);
    setFraction(1, 0);
    DrawList list = Read();
    EXPECT_EQ(list.bars.size(), 7u);
    auto width = [](const Engine::Quad& quad) { return std::abs(quad.corners[1].x - quad.corners[0].x); };
    // Only bar 0 was set to half, so it is recognised by its fill being half as wide as its back,
    // to within half a pixel.
    auto half = std::find_if(list.bars.begin(), list.bars.end(), [&](const Engine::BarDraw& bar) {
        return std::abs(width(bar.fill) - 0.5f * width(bar.back)) < 0.5f;
    });
    ASSERT_NE(half, list.bars.end());
    EXPECT_NEAR(half->fill.corners[1].x, half->back.corners[1].x, 0.01f);  // right edges meet
    // Guards the search above: if backs had no width, every bar would pass as half full.
    EXPECT_GT(width(full.bars[0].back), 0);
}

TEST_F(SceneReaderTest, WidgetsCarryTextSizesAndButtonStates) {
    DrawList list = Read();
    auto find = [&](const DrawList& l, const char* text) {
        return *std::find_if(l.widgets.begin(), l.widgets.end(),
                             [&](const Engine::WidgetDraw& w) { return w.text == text; });
    };
    // Canvas units scale to the window: 540 / 1080.
    EXPECT_NEAR(find(list, "Level 3").fontPixels, 36, 0.01f);
    EXPECT_NEAR(find(list, "FIGHT").fontPixels, 40, 0.01f);
    EXPECT_NEAR(find(list, "FIGHT").rect.y, 800, 0.5f);
    EXPECT_EQ(find(list, "FIGHT").pressOffset, 0);

    // Holding the pointer on the button presses it: its caption moves down with it.
    host.PressPointer(scene.button->ScreenCenter());
    host.Frame();
    DrawList pressed = Read();
    auto button = *std::find_if(pressed.widgets.begin(), pressed.widgets.end(),
                                [](const Engine::WidgetDraw& w) { return w.kind == WidgetKind::Button; });
    EXPECT_TRUE(button.pressed);
    EXPECT_GT(find(pressed, "FIGHT").pressOffset, 0);
    // The release gets its own frame so that the press is over before the button is disabled; the
    // last check then sees the disabled state alone.
    host.ReleasePointer(scene.button->ScreenCenter());
    host.Frame();

    scene.button->interactable = false;
    DrawList disabled = Read();
    EXPECT_TRUE(find(disabled, "FIGHT").disabled);
    EXPECT_FALSE(find(disabled, "FIGHT").pressed);
}

// The caption is a child of the button, so scaling the button must scale both its font and its
// rectangle: 80 * 0.5 * 1.2 = 48 pixels, and 380 * 0.5 * 1.2 = 228 wide.
TEST_F(SceneReaderTest, ScaledWidgetsGrowWithTheirText) {
    scene.button->GetTransform().SetLocalScale({1.2f, 1.2f, 1});
    DrawList list = Read();
    auto caption = *std::find_if(list.widgets.begin(), list.widgets.end(),
                                 [](const Engine::WidgetDraw& w) { return w.text == "FIGHT"; });
    EXPECT_NEAR(caption.fontPixels, 48, 0.01f);
    EXPECT_NEAR(caption.rect.width, 380 * 0.5f * 1.2f, 0.5f);
}

}  // namespace
