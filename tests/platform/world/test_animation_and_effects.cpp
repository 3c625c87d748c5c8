// Animator parameters and poses, particle effect playback, and renderer materials.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/world/Animator.h"
#include "platform/world/ParticleEffect.h"
#include "platform/world/Renderer.h"

using namespace Engine;

namespace {

// Checks how animators, particle effects and renderer materials behave when a world is stepped by
// hand in frames of 1/60 second. Animator values and poses change in the setter calls themselves,
// while pose time moves only with World::Step. The effect tests rely on steps for more: a change
// of the object's active state shows in playback after the next step. Each test builds its own
// world, which owns the objects, so component references must not be used after the world or their
// object is gone.
constexpr double kFrame = 1.0 / 60;

// Six triggers are declared but only four get a transition, so "idle" and "win" serve as triggers
// that nothing consumes. Tests rely on that gap as well as on the parameter types. The returned
// reference belongs to the world passed in.
Animator& MakeUnitAnimator(World& world) {
    auto& animator = world.CreateObject("body").AddComponent<Animator>();
    for (const char* trigger : {"idle", "prepare", "run", "fight", "dead", "win"})
        animator.AddParameter(trigger, AnimatorParameterType::Trigger);
    animator.AddParameter("stance", AnimatorParameterType::Int);
    animator.AddParameter("isDead", AnimatorParameterType::Bool);
    animator.AddParameter("speed", AnimatorParameterType::Float);
    animator.AddTriggerTransition("prepare", AnimatorPose::Prepare);
    animator.AddTriggerTransition("run", AnimatorPose::Run);
    animator.AddTriggerTransition("fight", AnimatorPose::Fight);
    animator.AddTriggerTransition("dead", AnimatorPose::Dead);
    return animator;
}

TEST(Animator, NameHashIsStableFnv1a) {
    EXPECT_EQ(static_cast<std::uint32_t>(Animator::StringToHash("")), 2166136261u);
    // Callers keep the ids in an int, and this hash lies above the int range, so the cast compares
    // the unsigned bit pattern instead of a negative number.
    EXPECT_EQ(static_cast<std::uint32_t>(Animator::StringToHash("a")), 0xe40c292cu);
    EXPECT_EQ(static_cast<std::uint32_t>(Animator::StringToHash("foobar")), 0xbf9cf968u);
    // One name is a prefix of the other, so a hash that stopped early would mix the two up.
    EXPECT_NE(Animator::StringToHash("dead"), Animator::StringToHash("deadStyle"));
}

TEST(Animator, ParametersByIdAndPosesFromTriggers) {
    Log::SetConsoleEnabled(false);
    World world;
    Animator& animator = MakeUnitAnimator(world);
    const int stance = Animator::StringToHash("stance");
    const int speed = Animator::StringToHash("speed");
    const int isDead = Animator::StringToHash("isDead");
    EXPECT_EQ(animator.Pose(), AnimatorPose::Idle);

    animator.SetTrigger(Animator::StringToHash("run"));
    EXPECT_EQ(animator.Pose(), AnimatorPose::Run);
    EXPECT_FALSE(animator.IsTriggerSet(Animator::StringToHash("run")));  // used by the transition
    animator.SetInteger(stance, 3);
    animator.SetFloat(speed, 2.5f);
    animator.SetBool(isDead, true);
    EXPECT_EQ(animator.GetInteger(stance), 3);
    EXPECT_FLOAT_EQ(animator.GetFloat(speed), 2.5f);
    EXPECT_TRUE(animator.GetBool(isDead));

    // A trigger with no transition stays set until reset ("idle" and "win" have none here).
    animator.SetTrigger("win");
    EXPECT_TRUE(animator.IsTriggerSet(Animator::StringToHash("win")));
    EXPECT_EQ(animator.Pose(), AnimatorPose::Run);
    animator.ResetTrigger(Animator::StringToHash("win"));
    EXPECT_FALSE(animator.IsTriggerSet(Animator::StringToHash("win")));

    // No step has run before this loop, so the 30 steps of 1/60 s account for the whole 0.5 s of
    // pose time.
    for (int i = 0; i < 30; ++i)
        world.Step(kFrame);
    EXPECT_NEAR(animator.PoseTime(), 0.5f, 1e-3f);
    animator.SetTrigger("dead");
    EXPECT_EQ(animator.Pose(), AnimatorPose::Dead);
    EXPECT_STREQ(AnimatorPoseName(animator.Pose()), "dead");
    // Entering a new pose restarts its clock within SetTrigger, with no step in between.
    EXPECT_NEAR(animator.PoseTime(), 0.0f, 1e-6f);

    // The renderer's read-only view holds every value.
    bool sawStance = false;
    for (const AnimatorParameter& p : animator.Parameters())
        if (p.name == "stance")
            sawStance = p.intValue == 3 && p.type == AnimatorParameterType::Int;
    EXPECT_TRUE(sawStance);
}

TEST(Animator, UnknownOrMistypedParametersChangeNothingAndWarnOnce) {
    Log::SetConsoleEnabled(false);
    World world;
    Animator& animator = MakeUnitAnimator(world);
    // The log's count is shared by everything that logs, so only the difference from this starting
    // value is meaningful.
    auto warnings = Log::Count(LogType::Warning);
    for (int i = 0; i < 5; ++i)
        animator.SetInteger("closeByAliveEnemiesCount", i);  // not defined here
    animator.SetFloat("stance", 1.0f);                       // an integer
    // Five calls with the same unknown name give one warning and the mistyped call gives the
    // second.
    EXPECT_EQ(Log::Count(LogType::Warning) - warnings, 2u);
    EXPECT_EQ(animator.GetInteger(Animator::StringToHash("stance")), 0);
    // A refused set must not create the parameter as a side effect.
    EXPECT_FALSE(animator.HasParameter(Animator::StringToHash("closeByAliveEnemiesCount")));
}

TEST(ParticleEffect, ShowingPlaysHidingStopsAndTimeResets) {
    World world;
    GameObject& object = world.CreateObject("burst");
    auto& effect = object.AddComponent<ParticleEffect>();
    effect.duration = 1.0f;
    world.Step(kFrame);
    EXPECT_TRUE(effect.IsPlaying());  // play on awake
    // With the step above this makes 30 frames, or 0.5 s of a 1 s effect. The tolerance of 0.02
    // allows for about one frame.
    for (int i = 0; i < 29; ++i)
        world.Step(kFrame);
    EXPECT_NEAR(effect.Time(), 0.5f, 0.02f);

    object.SetActive(false);
    world.Step(kFrame);
    EXPECT_FALSE(effect.IsPlaying());
    object.SetActive(true);  // shown again: from the start
    world.Step(kFrame);
    EXPECT_TRUE(effect.IsPlaying());
    // The step that notices the object is active again also advances the effect, so the time is
    // already one frame and not zero.
    EXPECT_NEAR(effect.Time(), 1.0f / 60, 1e-4f);

    // Together with the restart frame this is 71 frames, about 1.18 s against a duration of 1 s.
    for (int i = 0; i < 70; ++i)
        world.Step(kFrame);  // past its duration, not looping
    EXPECT_FALSE(effect.IsPlaying());

    effect.Play();
    // Moves the time off zero, so that the reset below has something to undo.
    for (int i = 0; i < 12; ++i)
        world.Step(kFrame);
    effect.SetTime(0);
    EXPECT_FLOAT_EQ(effect.Time(), 0.0f);
    // Both calls act at once: playback and time are checked without a step.
    effect.Stop();
    effect.Play();  // stop then play restarts
    EXPECT_TRUE(effect.IsPlaying());
    EXPECT_FLOAT_EQ(effect.Time(), 0.0f);

    effect.loop = true;
    // 90 frames are 1.5 s, which wraps once around the 1 s duration and lands at 0.5.
    for (int i = 0; i < 90; ++i)
        world.Step(kFrame);
    EXPECT_TRUE(effect.IsPlaying());
    EXPECT_NEAR(effect.Time(), 0.5f, 0.02f);
}

TEST(ParticleEffect, AnEffectCreatedHiddenWaitsUntilShown) {
    World world;
    GameObject& object = world.CreateObject("confetti");
    // Must come before AddComponent, so that the effect never sees its object active before the
    // first step.
    object.SetActive(false);
    auto& effect = object.AddComponent<ParticleEffect>();
    world.Step(kFrame);
    EXPECT_FALSE(effect.IsPlaying());
    object.SetActive(true);
    world.Step(kFrame);
    EXPECT_TRUE(effect.IsPlaying());
    // The effect goes with its object, so from here on its reference is dead and only the system's
    // count can be asked.
    world.DestroyImmediate(object);
    world.Step(kFrame);
    EXPECT_EQ(world.GetSystem<EffectSystem>().EffectCount(), 0u);
}

TEST(Renderer, EachRendererOwnsItsMaterial) {
    World world;
    auto& a = world.CreateObject("a").AddComponent<SkinnedMeshRenderer>();
    auto& b = world.CreateObject("b").AddComponent<SkinnedMeshRenderer>();
    // Writes through one renderer's material must not show up in the other, which has to keep its
    // defaults.
    a.material.color = Color::Red();
    a.material.shader = kShaderUnlitColor;
    EXPECT_EQ(b.material.color, Color::White());
    EXPECT_EQ(b.material.shader, kShaderStandard);
    // Looking up by the base type finds the derived component and returns that same instance.
    EXPECT_EQ(a.GetGameObject().GetComponent<Renderer>(), &a);
}

}  // namespace
