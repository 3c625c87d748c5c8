// Cached number texts and waits, transform and camera arithmetic, pointer input and coordinate logs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/CameraHelper.h"
#include "frame/InputHelper.h"
#include "frame/LogHelper.h"
#include "frame/StringHelper.h"
#include "frame/TransformHelper.h"
#include "frame/WaitFor.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/data/Culture.h"

namespace {

// Texts are cached per culture and number and handed out by reference. Callers may keep such a
// reference, so neither growth of the cache nor a change of culture may move or rewrite a text.
TEST(StringHelper, GivesTheSameCultureTextObjectForANumberEveryTime) {
    ASSERT_TRUE(Engine::Culture::SetCurrent("de-DE"));
    // Kept as a reference through the whole test; the later comparisons are of addresses, not of
    // characters.
    const std::string& first = StringHelper::GetNumber(-1234567);
    EXPECT_EQ(first, Engine::Culture::Current().FormatInt(-1234567));
    EXPECT_EQ(&StringHelper::GetNumber(-1234567), &first) << "served from the cache";
    for (int n = 0; n < 2000; ++n)
        StringHelper::GetNumber(n);  // the cache grows; texts handed out stay where they are
    EXPECT_EQ(&StringHelper::GetNumber(-1234567), &first);
    EXPECT_EQ(StringHelper::GetNumber(42), "42");

    Engine::Culture::SetCurrent("");  // another culture has texts of its own
    EXPECT_EQ(StringHelper::GetNumber(-1234567), "-1234567");
    EXPECT_EQ(&StringHelper::GetNumber(-1234567), &StringHelper::GetNumber(-1234567));
    ASSERT_TRUE(Engine::Culture::SetCurrent("de-DE"));
    EXPECT_EQ(&StringHelper::GetNumber(-1234567), &first) << "and the first culture's stay as they were";
    Engine::Culture::SetCurrent("");
}

// Equal seconds must give the very same object, so the checks compare addresses.
TEST(WaitFor, WaitsAreCachedByTheirExactSeconds) {
    const Engine::WaitForSeconds& half = WaitFor::Seconds(0.5f);
    EXPECT_EQ(&WaitFor::Seconds(0.5f), &half);
    EXPECT_NE(&WaitFor::Seconds(0.25f), &half);
    EXPECT_FLOAT_EQ(half.seconds, 0.5f);
    // The two zeros compare equal but differ in their sign bit, so a cache keyed on raw bits would
    // hold two waits.
    EXPECT_EQ(&WaitFor::Seconds(0.0f), &WaitFor::Seconds(-0.0f));
    // NaN is not equal to itself. A plain comparison would never find the entry again, and the
    // cache would gain one with each call.
    EXPECT_EQ(&WaitFor::Seconds(std::nanf("")), &WaitFor::Seconds(std::nanf("")));
    EXPECT_EQ(&WaitFor::EndOfFrame(), &WaitFor::EndOfFrame());
    EXPECT_EQ(&WaitFor::FixedUpdate(), &WaitFor::FixedUpdate());
}

class TaskOwner final : public Engine::Component {};

// Awaits one cached object twice, so the wait itself must not remember progress from its first
// use. The counter is held by reference and has to outlive the task.
Engine::Task WaitTwiceOnTheSharedHalfSecond(int& resumes) {
    co_await WaitFor::Seconds(0.5f);
    ++resumes;
    co_await WaitFor::Seconds(0.5f);
    ++resumes;
}

// Steps of 0.02 s drive three tasks side by side, and the counters are read between the moments at
// which the waits end.
TEST(WaitFor, CachedWaitsAndTheCallbackTaskRunOnGameTime) {
    Engine::World world;
    auto& owner = world.CreateObject("owner").AddComponent<TaskOwner>();
    int resumes = 0, called = 0;
    owner.StartTask(WaitTwiceOnTheSharedHalfSecond(resumes));
    owner.StartTask(WaitFor::Seconds(0.25f, [&] { ++called; }));
    // A null callback is allowed; the task just runs out.
    owner.StartTask(WaitFor::Seconds(0.1f, nullptr));
    // 15 steps make 0.3 s: past the 0.25 s callback, short of the first 0.5 s wait.
    for (int frame = 0; frame < 15; ++frame)
        world.Step(0.02);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(resumes, 0);
    // Now at 0.6 s, so the first wait is over and the second, begun at about 0.5 s, is still
    // running.
    for (int frame = 0; frame < 15; ++frame)
        world.Step(0.02);
    EXPECT_EQ(resumes, 1);
    Engine::Time::SetTimeScale(0);  // scaled time stands still
    // 60 steps would be 1.2 s, more than enough to end the second wait if it ran on unscaled time.
    for (int frame = 0; frame < 60; ++frame)
        world.Step(0.02);
    EXPECT_EQ(resumes, 1);
    Engine::Time::SetTimeScale(1);
    // Another 0.6 s of scaled time brings the total to 1.2 s, past the second wait's end at about
    // 1.0 s.
    for (int frame = 0; frame < 30; ++frame)
        world.Step(0.02);
    EXPECT_EQ(resumes, 2);
    EXPECT_EQ(called, 1) << "the callback runs once";
}

// The fit scale is the grid's size divided by the sprite's, axis by axis. At a quarter turn the
// sprite's width lies along the grid's height, so the grid's two sides are swapped first.
TEST(TransformHelper, SpriteFitScaleTurnsTheGridOnlyAtQuarterTurns) {
    // A grid of 3 x 2 cells of 2 x 1 with a quarter-cell gap: W = 3*2 + 2*0.25*2 = 7, H = 2*1 + 1*0.25*1
    // = 2.25.
    const Engine::Vector3 size = TransformHelper::GetSizeGridsFit({2, 1}, 3, 2, 0.25f);
    EXPECT_FLOAT_EQ(size.x, 7);
    EXPECT_FLOAT_EQ(size.y, 2.25f);
    EXPECT_EQ(size.z, 0);
    struct Case {
        float angle;
        bool turned;
    };
    const Engine::Vector2 sprite{0.5f, 4};
    // The angle is matched as given, neither rounded nor normalised: 89.9 does not count as a
    // quarter turn, and 270 does while -270 does not.
    for (const Case& c : {Case{0, false}, Case{90, true}, Case{-90, true}, Case{270, true}, Case{180, false},
                          Case{89.9f, false}, Case{-270, false}}) {
        const Engine::Vector3 scale =
            TransformHelper::GetScaleSpriteFit(sprite, {2, 1}, 3, 2, 0.25f, c.angle);
        // Upright this gives 7 / 0.5 = 14 and 2.25 / 4 = 0.5625; turned, 2.25 / 0.5 = 4.5 and 7 /
        // 4 = 1.75.
        const Engine::Vector3 expected = c.turned ? Engine::Vector3(2.25f / 0.5f, 7 / 4.0f, 1)
                                                  : Engine::Vector3(7 / 0.5f, 2.25f / 4.0f, 1);
        EXPECT_FLOAT_EQ(scale.x, expected.x) << c.angle;
        EXPECT_FLOAT_EQ(scale.y, expected.y) << c.angle;
        EXPECT_EQ(scale.z, 1);
    }
}

TEST(TransformHelper, SingleComponentsAndTheBoundedTurn) {
    Engine::World world;
    auto& parent = world.CreateObject("parent").GetTransform();
    // The parent's offset makes world and local x differ by 10, so a setter that used the wrong
    // space would show.
    parent.SetPosition({10, 0, 0});
    auto& child = world.CreateObject("child", &parent).GetTransform();
    child.SetLocalPosition({1, 2, 3});
    // World x 4 under a parent at 10 is local x -6, which the next local check expects.
    TransformHelper::SetX(child, 4);
    EXPECT_TRUE(Engine::Approximately(child.Position(), {4, 2, 3}));
    TransformHelper::SetLocalY(child, 7);
    EXPECT_TRUE(Engine::Approximately(child.LocalPosition(), {-6, 7, 3}));
    // World and local setters are mixed on purpose. The last local z replaces the world z set
    // here, and world y equals local y because the parent stands at y 0.
    TransformHelper::SetZ(child, -1);
    TransformHelper::SetLocalX(child, 0);
    TransformHelper::SetY(child, 1);
    TransformHelper::SetLocalZ(child, 5);
    EXPECT_TRUE(Engine::Approximately(child.LocalPosition(), {0, 1, 5}));

    TransformHelper::SetRotateY(child, 30);
    // Setting x must keep the 30 degrees just given to y. These two reach their angle in one call,
    // unlike SetRotateZ below.
    TransformHelper::SetRotateX(child, 20);
    EXPECT_NEAR(child.EulerAngles().x, 20, 1e-3);
    EXPECT_NEAR(child.EulerAngles().y, 30, 1e-3);

    // 1500 degrees a second at a 0.02 s step: 30 degrees per call towards z = 90.
    auto& dial = world.CreateObject("dial").GetTransform();
    // SetRotateZ turns by an amount that depends on the frame's delta time, so a step must run
    // first to make it 0.02.
    world.Step(0.02);
    ASSERT_FLOAT_EQ(Engine::Time::DeltaTime(), 0.02f);
    TransformHelper::SetRotateZ(dial, 90);
    EXPECT_NEAR(dial.EulerAngles().z, 30, 1e-2);
    // Two more calls go through 60 to 90; a fourth must then stay at the target.
    TransformHelper::SetRotateZ(dial, 90);
    TransformHelper::SetRotateZ(dial, 90);
    EXPECT_NEAR(dial.EulerAngles().z, 90, 1e-2);
    TransformHelper::SetRotateZ(dial, 90);
    EXPECT_NEAR(dial.EulerAngles().z, 90, 1e-2) << "no overshoot";
}

TEST(CameraHelper, SizesFollowTheOrthographicSizeAndTheScreenAspect) {
    Engine::World world;
    world.GetScreen().width = 1080;
    world.GetScreen().height = 1920;
    auto& camera = world.CreateObject("camera").AddComponent<Engine::Camera>();
    camera.SetOrthographicSize(8);
    const float aspect = 1080.0f / 1920.0f;
    CameraHelper::SetMainCam(&camera);
    EXPECT_EQ(CameraHelper::MainCam(), &camera);
    EXPECT_FLOAT_EQ(CameraHelper::MainCamHalfHeight(), 8);
    EXPECT_FLOAT_EQ(CameraHelper::MainCamHeight(), 16);
    EXPECT_FLOAT_EQ(CameraHelper::MainCamHalfWidth(), 8 * aspect);
    EXPECT_FLOAT_EQ(CameraHelper::MainCamWidth(), 16 * aspect);
    EXPECT_FLOAT_EQ(CameraHelper::GetCamHeight(camera), 16);
    EXPECT_FLOAT_EQ(CameraHelper::GetCamWidth(camera), 16 * aspect);
    // At this aspect a width of 3 corresponds to an orthographic size of about 2.67.
    CameraHelper::SetMainCamWidth(3);
    EXPECT_FLOAT_EQ(CameraHelper::MainCamWidth(), 3);
    world.DestroyImmediate(camera.GetGameObject());
    EXPECT_EQ(CameraHelper::MainCam(), nullptr) << "a destroyed camera counts as none";
    // The main camera is kept outside the test, so it is cleared here; with none set, the height
    // reads as 0 instead of failing.
    CameraHelper::SetMainCam(nullptr);
    EXPECT_EQ(CameraHelper::MainCamHeight(), 0);
}

TEST(InputHelper, TheFirstTouchWinsOverTheMouseAndAHeldPointerCounts) {
    Engine::World world;
    auto& camera = world.CreateObject("camera").AddComponent<Engine::Camera>();
    Engine::InputState& input = world.GetInput();
    input.Press({100, 200});
    EXPECT_TRUE(InputHelper::IsClickDown());
    // Ends the frame of the press, after which the button is merely held.
    input.EndFrame();
    EXPECT_TRUE(InputHelper::IsClickDown()) << "held, not only in the frame it went down";
    EXPECT_EQ(InputHelper::GetClickScreenPos(), Engine::Vector3(100, 200, 0));
    // The order in the list decides, not the phase: the first touch wins though it only moved and
    // the second has just begun. The mouse is still held at (100, 200) and is ignored.
    input.touches.push_back({3, {40, 50}, Engine::TouchPhase::Moved});
    input.touches.push_back({4, {70, 80}, Engine::TouchPhase::Began});
    EXPECT_EQ(InputHelper::GetClickScreenPos(), Engine::Vector3(40, 50, 0));
    EXPECT_TRUE(
        Engine::Approximately(InputHelper::GetClickWorldPos(camera), camera.ScreenToWorldPoint({40, 50, 0})));
    // Both sources have to be gone, the touches and the mouse button, before no pointer counts as
    // down.
    input.touches.clear();
    input.Release({100, 200});
    input.EndFrame();
    EXPECT_FALSE(InputHelper::IsClickDown());
}

// Each call writes three separate entries, and both overloads write the same format. The whole
// ring is compared, so an extra entry or another order fails too.
TEST(LogHelper, WritesTheLabelThenBothCoordinates) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::Log::SetFilter(Engine::LogType::Log);
    Engine::Log::ClearRing();
    LogHelper::Log(1.5f, -2, "tap");
    LogHelper::Log(Engine::Vector2{0.25f, 3}, "drag");
    std::vector<std::string> lines;
    for (const auto& entry : Engine::Log::Ring()) {
        EXPECT_EQ(entry.type, Engine::LogType::Log);
        lines.push_back(entry.message);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"tap", "x: 1.5", "y: -2", "drag", "x: 0.25", "y: 3"}));
    Engine::Log::SetConsoleEnabled(true);
}

}  // namespace
