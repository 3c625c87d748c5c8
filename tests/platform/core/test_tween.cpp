// Tweens: easing, loops with yoyo, completion, kill and killing with the target.
#include <gtest/gtest.h>

#include "platform/core/Tween.h"
#include "platform/core/World.h"

using namespace Engine;

namespace {
// Steps advances the world by fixed sixtieths of a second, so the frame counts below read as time:
// 30 frames are half a second.
constexpr double kFrame = 1.0 / 60;
void Steps(World& world, int frames) {
    for (int i = 0; i < frames; ++i)
        world.Step(kFrame);
}
}  // namespace

TEST(Tween, OutQuadIsTheDefaultAndTheEndValueIsExact) {
    World world;
    Transform& t = world.CreateObject("popup").GetTransform();
    bool completed = false;
    Tween::LocalMoveY(t, 200, 1.0f).OnComplete([&] { completed = true; });
    // Half of the one second tween: OutQuad gives 1 - (1 - 0.5)^2 = 0.75, so y is near 150. One
    // frame less would give about 146.6, outside the tolerance.
    Steps(world, 30);
    EXPECT_NEAR(t.LocalPosition().y, 200 * Evaluate(Ease::OutQuad, 0.5f), 1.0f);
    EXPECT_NEAR(Evaluate(Ease::OutQuad, 0.5f), 0.75f, 1e-6f);
    // One frame more than the 60 that make up a second, so rounding in the summed steps cannot
    // leave the tween just short of its end.
    Steps(world, 31);
    EXPECT_FLOAT_EQ(t.LocalPosition().y, 200);
    EXPECT_TRUE(completed);
}

TEST(Tween, YoyoLoopsGoThereAndBackThenComplete) {
    World world;
    Transform& t = world.CreateObject("button").GetTransform();
    int completions = 0;
    // The duration is that of one loop: 1 to 2 in the first half second, back to 1 in the second.
    Tween::Scale(t, {2, 2, 2}, 0.5f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo).OnComplete([&] {
        ++completions;
    });
    Steps(world, 30);
    EXPECT_NEAR(t.LocalScale().x, 2.0f, 0.05f);
    // At 45 frames the way back is half done, hence 1.5.
    Steps(world, 15);
    EXPECT_NEAR(t.LocalScale().x, 1.5f, 0.05f);
    // Frame 65 lies past both loops. The callback counts once for the whole tween, not once for
    // each loop.
    Steps(world, 20);
    EXPECT_FLOAT_EQ(t.LocalScale().x, 1.0f);
    EXPECT_EQ(completions, 1);
}

TEST(Tween, EndlessYoyoKeepsPulsingUntilKilled) {
    World world;
    Transform& t = world.CreateObject("fight").GetTransform();
    // A loop count of -1 never runs out; the 300 frames below cover five seconds, or ten
    // half-second loops.
    TweenHandle pulse = Tween::Scale(t, {1.2f, 1.2f, 1.2f}, 0.5f).SetLoops(-1, LoopType::Yoyo);
    // Both start outside the range of 1 to 1.2, so the first frame replaces them.
    float low = 10;
    float high = 0;
    for (int i = 0; i < 300; ++i) {
        world.Step(kFrame);
        low = std::min(low, t.LocalScale().x);
        high = std::max(high, t.LocalScale().x);
    }
    EXPECT_TRUE(pulse.IsActive());
    EXPECT_NEAR(low, 1.0f, 0.02f);
    EXPECT_NEAR(high, 1.2f, 0.02f);
    float frozen = t.LocalScale().x;
    pulse.Kill();
    Steps(world, 10);
    EXPECT_FALSE(pulse.IsActive());
    EXPECT_FLOAT_EQ(t.LocalScale().x, frozen);
}

TEST(Tween, KillWithoutCompletingSkipsTheCallbackAndKillCompletingJumpsToTheEnd) {
    World world;
    Transform& t = world.CreateObject("coin").GetTransform();
    bool skipped = false;
    bool completed = false;
    TweenHandle first = Tween::LocalMove(t, {0, 5, 0}, 1.0f).OnComplete([&] { skipped = true; });
    Steps(world, 10);
    first.Kill();
    TweenHandle second = Tween::LocalMove(t, {3, 3, 3}, 1.0f).OnComplete([&] { completed = true; });
    // Kill(true) comes before any step, so the end value and the callback cannot be due to elapsed
    // time. The 70 frames that follow would also expose the first tween if it still wrote its own
    // target, {0, 5, 0}.
    second.Kill(true);
    Steps(world, 70);
    EXPECT_FALSE(skipped);
    EXPECT_TRUE(completed);
    EXPECT_EQ(t.LocalPosition(), Vector3(3, 3, 3));
}

TEST(Tween, DiesWithItsTargetAndHaltsWithTheTimeScale) {
    World world;
    GameObject& popup = world.CreateObject("popup");
    bool completed = false;
    TweenHandle rise = Tween::LocalMoveY(popup.GetTransform(), 1, 0.5f).OnComplete([&] { completed = true; });
    GameObject& other = world.CreateObject("other");
    TweenHandle halted = Tween::LocalMoveY(other.GetTransform(), 1, 0.5f);
    TweenHandle unscaled =
        Tween::LocalMoveY(world.CreateObject("ui").GetTransform(), 1, 0.5f).SetIgnoreTimeScale(true);

    // The target goes before the first step, while the handle stays usable and reports the tween
    // as inactive.
    world.DestroyImmediate(popup);
    // Sixty frames are twice each tween's duration: the scaled one stays at 0, the one that
    // ignores the scale finishes.
    world.GetClock().timeScale = 0;
    Steps(world, 60);
    EXPECT_FALSE(rise.IsActive());
    EXPECT_FALSE(completed);
    EXPECT_TRUE(halted.IsActive());
    EXPECT_FLOAT_EQ(other.GetTransform().LocalPosition().y, 0);
    EXPECT_FALSE(unscaled.IsActive());
}
