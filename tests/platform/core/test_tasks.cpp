// Resumable tasks and delayed calls.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/World.h"

using namespace Engine;

namespace {

constexpr double kFrame = 1.0 / 60;

struct Owner : Component {};

// The flag is held by reference in the coroutine, so it must outlive the task. It turns true only
// if the wait ends normally; stopping the task leaves it as it was.
Task WaitScaled(float seconds, bool& done) {
    co_await WaitForSeconds(seconds);
    done = true;
}

Task WaitReal(float seconds, bool& done) {
    co_await WaitForSecondsRealtime(seconds);
    done = true;
}

// Each entry is written before the wait, so the first one falls into StartTask itself, at frame 0.
// With a count of 3, one wait is left after the third entry, and the task ends in the third Step.
Task CountFrames(std::vector<std::int64_t>& frames, int count) {
    for (int i = 0; i < count; ++i) {
        frames.push_back(Time::FrameCount());
        co_await NextFrame();
    }
}

// Steps frames until `done` or `limit` frames; returns the frames stepped.
int StepUntil(World& world, const bool& done, int limit) {
    int frames = 0;
    // `done` is a reference that a task sets during Step, so it is read again in each round; the
    // limit ends the loop if that does not happen.
    while (!done && frames < limit) {
        world.Step(kFrame);
        ++frames;
    }
    return frames;
}

}  // namespace

TEST(Tasks, RunAtOnceUpToTheirFirstWaitThenOncePerFrame) {
    World world;
    Owner& owner = world.CreateObject("owner").AddComponent<Owner>();
    std::vector<std::int64_t> frames;
    TaskHandle handle = owner.StartTask(CountFrames(frames, 3));
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0}));
    EXPECT_TRUE(handle.IsRunning());
    for (int i = 0; i < 3; ++i)
        world.Step(kFrame);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_FALSE(handle.IsRunning());
}

TEST(Tasks, AScaledWaitHaltsWhileTheTimeScaleIsZero) {
    World world;
    Owner& owner = world.CreateObject("owner").AddComponent<Owner>();
    bool done = false;
    owner.StartTask(WaitScaled(1.0f, done));

    world.GetClock().timeScale = 0;
    EXPECT_EQ(StepUntil(world, done, 300), 300) << "five real seconds at time scale 0 must not end the wait";
    world.GetClock().timeScale = 1;
    // One scaled second is 60 frames, give or take one for rounding; the halted frames must not
    // count towards it.
    int frames = StepUntil(world, done, 300);
    EXPECT_TRUE(done);
    EXPECT_NEAR(frames, 60, 1);
}

TEST(Tasks, RealTimeWaitsIgnoreTheTimeScale) {
    World world;
    Owner& owner = world.CreateObject("owner").AddComponent<Owner>();
    const float scales[] = {0.0f, 0.5f, 4.0f};
    for (float scale : scales) {
        bool done = false;
        world.GetClock().timeScale = scale;
        owner.StartTask(WaitReal(0.5f, done));
        // 0.5 s is 30 frames at each scale. A wait on scaled time would take 60 frames at 0.5,
        // about 8 at 4, and would not end at 0.
        EXPECT_NEAR(StepUntil(world, done, 300), 30, 1) << "time scale " << scale;
    }
}

TEST(Tasks, AwaitingAnotherTaskResumesWhenItEnds) {
    World world;
    Owner& owner = world.CreateObject("owner").AddComponent<Owner>();
    std::vector<std::string> journal;
    // A lambda coroutine reaches its captures through the lambda object, which its frame doesn't
    // copy. So `inner` and `outer` are named and live until their tasks have ended; a temporary
    // would leave the captures dangling after the first wait.
    auto inner = [&]() -> Task {
        journal.push_back("inner start");
        co_await WaitForSeconds(0.1f);
        journal.push_back("inner end");
    };
    auto outer = [&]() -> Task {
        // The inner task runs up to its wait within StartTask, then the outer one waits on its
        // handle. The 20 frames below make 0.33 s, enough for the 0.1 s wait.
        co_await owner.StartTask(inner());
        journal.push_back("outer resumed");
    };
    owner.StartTask(outer());
    for (int i = 0; i < 20; ++i)
        world.Step(kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"inner start", "inner end", "outer resumed"}));
}

TEST(Tasks, EndOfFrameAndFixedStepWaitsResumeInTheirPhases) {
    World world;
    Owner& owner = world.CreateObject("owner").AddComponent<Owner>();
    int endOfFrames = 0;
    int fixedSteps = 0;
    auto endOfFrame = [&]() -> Task {
        for (;;) {
            co_await EndOfFrame();
            ++endOfFrames;
        }
    };
    auto fixed = [&]() -> Task {
        for (;;) {
            co_await NextFixedStep();
            ++fixedSteps;
        }
    };
    owner.StartTask(endOfFrame());
    owner.StartTask(fixed());
    for (int i = 0; i < 6; ++i)
        world.Step(kFrame);  // 0.1 s: five fixed steps
    EXPECT_EQ(endOfFrames, 6);
    EXPECT_EQ(fixedSteps, 5);
}

TEST(Tasks, StopAndOwnerDestructionEndThemWithoutResuming) {
    World world;
    GameObject& object = world.CreateObject("owner");
    Owner& owner = object.AddComponent<Owner>();
    bool stopped = false;
    bool orphaned = false;
    bool all = false;
    TaskHandle first = owner.StartTask(WaitScaled(0.05f, stopped));
    owner.StartTask(WaitScaled(0.05f, orphaned));
    owner.StopTask(first);
    EXPECT_FALSE(first.IsRunning());

    // The owner goes at the end of the first frame below, before its 0.05 s wait (three frames) is
    // over; ten frames would have been plenty for the task to resume.
    World::Current().Destroy(object);
    for (int i = 0; i < 10; ++i)
        world.Step(kFrame);
    EXPECT_FALSE(stopped);
    EXPECT_FALSE(orphaned);
    EXPECT_EQ(world.GetTasks().Count(), 0u);

    Owner& second = world.CreateObject("second").AddComponent<Owner>();
    second.StartTask(WaitScaled(0.05f, all));
    second.StopAllTasks();
    for (int i = 0; i < 10; ++i)
        world.Step(kFrame);
    EXPECT_FALSE(all);
}

TEST(Tasks, AnExceptionEndsOnlyThatTask) {
    Log::SetConsoleEnabled(false);
    World world;
    Owner& owner = world.CreateObject("owner").AddComponent<Owner>();
    auto failing = []() -> Task {
        co_await NextFrame();
        throw std::runtime_error("lost connection");
    };
    bool done = false;
    TaskHandle bad = owner.StartTask(failing());
    owner.StartTask(WaitScaled(0.1f, done));
    StepUntil(world, done, 20);
    Log::SetConsoleEnabled(true);
    EXPECT_TRUE(done);
    EXPECT_FALSE(bad.IsRunning());
    bool logged = false;
    for (const auto& entry : Log::Ring())
        logged |=
            entry.type == LogType::Exception && entry.message == "Task of Owner on 'owner': lost connection";
    EXPECT_TRUE(logged);
}

TEST(Tasks, ATaskMayStopItselfOrDestroyItsOwner) {
    World world;
    GameObject& object = world.CreateObject("owner");
    Owner& owner = object.AddComponent<Owner>();
    int steps = 0;
    auto selfDestroying = [&]() -> Task {
        co_await NextFrame();
        ++steps;
        // The task destroys its owner while it is itself running, so its frame has to stay alive
        // until the next co_await hands control back. `object` must not be used after this.
        World::Current().DestroyImmediate(object);
        co_await NextFrame();
        ++steps;  // never reached: the task ended with its owner
    };
    owner.StartTask(selfDestroying());
    for (int i = 0; i < 5; ++i)
        world.Step(kFrame);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(world.GetTasks().Count(), 0u);
}

TEST(DelayedCalls, RunOnceAfterTheirDelayUnlessCancelledOrOrphaned) {
    World world;
    Owner& owner = world.CreateObject("owner").AddComponent<Owner>();
    GameObject& doomed = world.CreateObject("doomed");
    Owner& doomedOwner = doomed.AddComponent<Owner>();
    int fired = 0;
    int cancelled = 0;
    int orphaned = 0;
    owner.Invoke("Celebrate", 0.5f, [&] { ++fired; });
    owner.Invoke("Flatten", 0.5f, [&] { ++cancelled; });
    // The same name on another component is a separate call: destroying `doomed` drops this one
    // and leaves the owner's "Celebrate" to fire.
    doomedOwner.Invoke("Celebrate", 0.5f, [&] { ++orphaned; });
    EXPECT_TRUE(owner.IsInvoking("Flatten"));
    owner.CancelInvoke("Flatten");
    EXPECT_FALSE(owner.IsInvoking("Flatten"));
    world.DestroyImmediate(doomed);

    // 0.5 s is 30 frames. After 29 (0.483 s) the call isn't due yet; three more bring 0.533 s,
    // well past rounding, and must fire it just once.
    for (int i = 0; i < 29; ++i)
        world.Step(kFrame);
    EXPECT_EQ(fired, 0);
    for (int i = 0; i < 3; ++i)
        world.Step(kFrame);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(orphaned, 0);
    EXPECT_FALSE(owner.IsInvoking("Celebrate"));
}

TEST(Tasks, ATaskEndingInAPhaseDoesNotMakeTheNextOneWaitAFrame) {
    World world;
    Owner& owner = world.CreateObject("owner").AddComponent<Owner>();
    // -1 marks a task that was not resumed. Only one Step runs and all three tasks end in it; a
    // pass that removed an ended task from its list and so stepped over the next one would leave a
    // -1 here.
    std::vector<int> resumedInFrame(3, -1);
    // `index` is a parameter and so copied into each coroutine's frame; the loop below can move on
    // while the tasks wait.
    auto once = [&](int index) -> Task {
        co_await NextFrame();
        resumedInFrame[static_cast<std::size_t>(index)] = static_cast<int>(Time::FrameCount());
    };
    for (int i = 0; i < 3; ++i)
        owner.StartTask(once(i));
    world.Step(kFrame);
    EXPECT_EQ(resumedInFrame, (std::vector<int>{1, 1, 1}));
}
