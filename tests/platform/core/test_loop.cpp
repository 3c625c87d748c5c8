// The frame loop: life-cycle order, exceptions, fixed steps, pause and quit.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessHost.h"
#include "tests/platform/core/Recorder.h"

using namespace Engine;
using EngineTest::Journal;
using EngineTest::Recorder;

namespace {

class Counter : public Component {
public:
    int updates = 0;
    int fixedUpdates = 0;
    int lateUpdates = 0;

    void Update() override { ++updates; }
    void FixedUpdate() override { ++fixedUpdates; }
    void LateUpdate() override { ++lateUpdates; }
};

// Calls the empty base versions, as an override written in the habit of chaining to its base does.
class ChainsToBase : public Component {
public:
    int updates = 0;
    int fixedUpdates = 0;
    int guiPasses = 0;

    // The base call comes before the count here and after it in FixedUpdate, so both habits are
    // covered.
    void Update() override {
        Component::Update();
        ++updates;
    }
    void FixedUpdate() override {
        ++fixedUpdates;
        Component::FixedUpdate();
    }
    void OnGUI() override {
        Component::OnGUI();
        ++guiPasses;
    }
};

// Overrides only through its base class.
class InheritsOverrides : public ChainsToBase {};

class Thrower : public Component {
public:
    void Update() override { throw std::runtime_error("boom"); }
};

// Creates a recorder on another object while it wakes, as controllers that spawn helpers do.
class Spawner : public Component {
public:
    explicit Spawner(Journal& journal) : m_Journal(journal) {}

protected:
    // The journal entry comes before the spawning, so "Awake spawner" precedes "Awake spawned"
    // even if the new recorder wakes inside AddComponent.
    void Awake() override {
        m_Journal.push_back("Awake spawner");
        GetWorld().CreateObject("spawned").AddComponent<Recorder>(m_Journal, "spawned");
    }

private:
    Journal& m_Journal;
};

}  // namespace

TEST(LifeCycle, EveryAwakeBeforeAnyStartAndStartBeforeTheFirstUpdate) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    World world;
    world.LoadScene([&] {
        // Creation order runs against the numbers given to Recorder: "late" comes first with 100
        // and "first" last with -100. The expected journal has the lowest number first, and the
        // recorders without one stand between the two in creation order.
        world.CreateObject("late").AddComponent<Recorder>(journal, "late", 100);
        world.CreateObject("a").AddComponent<Recorder>(journal, "a");
        world.CreateObject("spawner").AddComponent<Spawner>(journal);
        world.CreateObject("first").AddComponent<Recorder>(journal, "first", -100);
    });
    world.Step(1.0 / 60);
    world.Step(1.0 / 60);

    // "spawned" wakes straight after its spawner and before "late", so an object made during Awake
    // joins the same load, and no Start comes until all have woken. Two frames run, yet each
    // Update line is expected once.
    EXPECT_EQ(journal, (Journal{"Awake first", "Awake a", "Awake spawner", "Awake spawned", "Awake late",
                                "Start first", "Start a", "Start spawned", "Start late", "Update first",
                                "Update a", "Update spawned", "Update late"}));
}

TEST(LifeCycle, InactiveObjectsWakeWhenActivatedAndDisabledComponentsStartWhenEnabled) {
    Journal journal;  // outlives the world, whose teardown still writes to it
    World world;
    Recorder* sleeper = nullptr;
    Recorder* disabled = nullptr;
    world.LoadScene([&] {
        GameObject& hidden = world.CreateObject("hidden");
        hidden.SetActive(false);
        sleeper = &hidden.AddComponent<Recorder>(journal, "sleeper");
        disabled = &world.CreateObject("disabled").AddComponent<Recorder>(journal, "disabled");
        // Disabling inside the load callback still leaves Awake to run; the first frame must then
        // bring neither Start nor Update.
        disabled->SetEnabled(false);
    });
    world.Step(1.0 / 60);
    EXPECT_EQ(journal, (Journal{"Awake disabled"}));

    sleeper->GetGameObject().SetActive(true);
    disabled->SetEnabled(true);
    world.Step(1.0 / 60);
    // The sleeper wakes before either Start. The Start lines then match the order of waking
    // (disabled, sleeper), whereas the Update lines match the order of creation (sleeper,
    // disabled).
    EXPECT_EQ(journal, (Journal{"Awake disabled", "Awake sleeper", "Start disabled", "Start sleeper",
                                "Update sleeper", "Update disabled"}));
}

TEST(LifeCycle, AnExceptionInOneUpdateIsLoggedAndTheOthersRun) {
    Log::SetConsoleEnabled(false);
    World world;
    Counter* before = nullptr;
    Counter* after = nullptr;
    world.LoadScene([&] {
        before = &world.CreateObject("before").AddComponent<Counter>();
        world.CreateObject("bad unit").AddComponent<Thrower>();
        after = &world.CreateObject("after").AddComponent<Counter>();
    });
    // The count is compared as a difference, so exceptions logged before this point don't matter:
    // one throw in each of two frames gives 2.
    auto exceptionsBefore = Log::Count(LogType::Exception);
    world.Step(1.0 / 60);
    world.Step(1.0 / 60);
    Log::SetConsoleEnabled(true);

    EXPECT_EQ(before->updates, 2);
    EXPECT_EQ(after->updates, 2);
    // Late updates must come through as well: the throw may not cut the frame short after the
    // update phase.
    EXPECT_EQ(after->lateUpdates, 2);
    EXPECT_EQ(Log::Count(LogType::Exception) - exceptionsBefore, 2u);
    // Being the last entry, the message also shows that nothing was logged after the second throw.
    EXPECT_EQ(Log::Ring().back().message, "Thrower.Update on 'bad unit': boom");
}

TEST(LifeCycle, AComponentTakesPartInThePhasesItsTypeOverridesEvenWhenItCallsTheBase) {
    World world;
    ChainsToBase* chains = nullptr;
    InheritsOverrides* inherits = nullptr;
    world.LoadScene([&] {
        chains = &world.CreateObject("chains").AddComponent<ChainsToBase>();
        inherits = &world.CreateObject("inherits").AddComponent<InheritsOverrides>();
    });
    // Each frame lasts one fixed step of 0.02 s, so the fixed count equals the frame count and 3
    // is right for each hook.
    for (int frame = 0; frame < 3; ++frame)
        world.Step(0.02);
    for (ChainsToBase* c : std::vector<ChainsToBase*>{chains, inherits}) {
        EXPECT_EQ(c->updates, 3) << c->Name();
        EXPECT_EQ(c->fixedUpdates, 3) << c->Name();
        EXPECT_EQ(c->guiPasses, 3) << c->Name();
    }
}

TEST(FixedStep, CountsFollowTheAccumulatedTimeForUnevenFrames) {
    struct Case {
        std::vector<double> frames;
        int expectedSteps;
    };
    // The steps are 0.02 s long. In the second case the frames add up to 0.06 s, right on a step
    // boundary, so rounding in the carried time may not lose the third step. For the 2 s frame,
    // 1/3 s holds 16.7 steps, hence 16.
    const Case cases[] = {
        {{1.0 / 60, 1.0 / 60, 1.0 / 60}, 2},  // 0.05 s: two whole steps, 0.01 s carried
        {{0.05, 0.005, 0.005}, 3},            // the carried 0.01 s plus two small frames make the third
        {{0.001, 0.001, 0.001}, 0},
        {{2.0}, 16},  // a long frame counts as the maximum step (1/3 s): 16 steps, then the rest is dropped
        {{0.04, 0.0, 0.0}, 2},
    };
    for (const Case& c : cases) {
        World world;
        Counter* counter = nullptr;
        world.LoadScene([&] { counter = &world.CreateObject("c").AddComponent<Counter>(); });
        for (double frame : c.frames)
            world.Step(frame);
        EXPECT_EQ(counter->fixedUpdates, c.expectedSteps)
            << "frames: " << c.frames.size() << " first " << c.frames[0];
    }
}

TEST(FixedStep, TimeScaleZeroHaltsFixedStepsAndScaledTime) {
    World world;
    Counter* counter = nullptr;
    world.LoadScene([&] { counter = &world.CreateObject("c").AddComponent<Counter>(); });
    // Thirty frames of 1/60 s make 0.5 s of real time. Scaled time must stay at zero, so no fixed
    // step falls due, while Update keeps running once per frame.
    world.GetClock().timeScale = 0;
    for (int i = 0; i < 30; ++i)
        world.Step(1.0 / 60);
    EXPECT_EQ(counter->fixedUpdates, 0);
    EXPECT_EQ(counter->updates, 30);
    EXPECT_DOUBLE_EQ(world.GetClock().time, 0.0);
    EXPECT_NEAR(world.GetClock().realtimeSinceStartup, 0.5, 1e-9);
}

TEST(HeadlessHost, PauseResumeAndQuitReachEveryActiveComponent) {
    Journal journal;
    {
        // The inner block ends the host's life before the journal is compared, because the two
        // Destroy lines are written during teardown.
        HeadlessHost host;
        host.LoadScene([&] {
            World& world = host.GetWorld();
            world.CreateObject("a").AddComponent<Recorder>(journal, "a");
            world.CreateObject("b").AddComponent<Recorder>(journal, "b");
        });
        host.RunFrames(1);
        journal.clear();
        host.Pause();
        host.Resume();
        host.Quit();
        EXPECT_FALSE(host.Frame());
    }
    EXPECT_EQ(journal, (Journal{"Pause a", "Pause b", "Resume a", "Resume b", "Quit a", "Quit b", "Destroy a",
                                "Destroy b"}));
}

TEST(HeadlessHost, TapReportsPressAndReleaseInConsecutiveFrames) {
    HeadlessHost host;
    struct Watcher : Component {
        std::vector<std::string> seen;
        void Update() override {
            InputState& input = GetWorld().GetInput();
            // Two separate tests, with one entry for each frame in which a flag is set: a flag
            // left set for a second frame would add an entry and fail the comparison below.
            if (input.pointerDown)
                seen.push_back("down");
            if (input.pointerUp)
                seen.push_back("up");
        }
    };
    Watcher* watcher = nullptr;
    host.LoadScene([&] { watcher = &host.GetWorld().CreateObject("w").AddComponent<Watcher>(); });
    host.Frame();
    host.Tap({100, 200});
    host.Frame();
    EXPECT_EQ(watcher->seen, (std::vector<std::string>{"down", "up"}));
    // The position must outlast the release.
    EXPECT_EQ(host.GetWorld().GetInput().pointerPosition, Vector2(100, 200));
}

TEST(HeadlessHost, RunsOnAVirtualClockAtTheTargetFrameRate) {
    HeadlessHost host;
    host.LoadScene([] {});
    // 120 frames in 2 s is 60 frames a second. Loading the empty scene must add no frame to the
    // count.
    EXPECT_EQ(host.RunFrames(120), 120);
    EXPECT_NEAR(host.GetWorld().GetClock().realtimeSinceStartup, 2.0, 1e-9);
    EXPECT_EQ(host.GetWorld().GetClock().frameCount, 120);
}
