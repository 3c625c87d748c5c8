// The event bus: gathering below the bus and the static container, life-cycle dispatch, events,
// delayed events and scene loads.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "BusProbe.h"
#include "frame/Controllers.h"
#include "frame/EventController.h"
#include "frame/EventList.h"
#include "frame/StaticObjectsContainer.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace {

using FrameTest::GroupProbe;
using FrameTest::Journal;
using FrameTest::Probe;
using Qarn::EventController;
using Strings = std::vector<std::string>;

// Builds small scenes in a world of its own, drives them by stepping the world or by static
// raises, and compares what the probes wrote to the shared journal with an expected order.
// Gathering takes place while LoadScene runs, so a test sets up parents, active flags and survival
// inside the load callback. The raises are static and go to whichever bus is current. Because the
// journal keeps one line per call, an exact list shows the order and also that nobody else was
// called.
class EventBus : public ::testing::Test {
protected:
    // The log and the role are set through static calls and so outlive a test. The ring is emptied
    // because Logged searches all of it, and an entry from an earlier test would match.
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Log::ClearRing();
        Engine::Application::SetRole(Engine::Role::Device);
    }
    // Waking a bus changes the log filter, to Warning in the Device role that SetUp chose, so it
    // is put back to Log for the next test.
    void TearDown() override { Engine::Log::SetFilter(Engine::LogType::Log); }

    Engine::GameObject& Object(const std::string& name, Engine::GameObject* parent = nullptr) {
        return world.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    }
    Probe& AddProbe(const std::string& name, Engine::GameObject& parent) {
        return Object(name, &parent).AddComponent<Probe>(journal);
    }
    EventController& AddBus(const std::string& name = "Bus") {
        return Object(name).AddComponent<EventController>();
    }
    // The container's own transform serves as the static root, so probes made as children of the
    // container are the ones walked before those below the bus.
    Qarn::StaticObjectsContainer& AddContainer(const std::string& name = "Statics") {
        auto& container = Object(name).AddComponent<Qarn::StaticObjectsContainer>();
        container.staticControllersParent = &container.GetTransform();
        return container;
    }
    bool Logged(Engine::LogType type, const std::string& text) const {
        for (const auto& entry : Engine::Log::Ring())
            if (entry.type == type && entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> Events() const { return journal.Names("event"); }

    Engine::World world;
    Journal journal;
};

// ---- gathering ---------------------------------------------------------------------------------------

TEST_F(EventBus, EveryDispatchWalksStaticRootFirstThenEachChildBeforeItsChildren) {
    world.LoadScene([&] {
        auto& statics = AddContainer().GetGameObject();
        auto& s1 = AddProbe("S1", statics).GetGameObject();
        AddProbe("S1a", s1);
        AddProbe("S2", statics);
        auto& bus = AddBus().GetGameObject();
        auto& b1 = AddProbe("B1", bus).GetGameObject();
        auto& b1a = AddProbe("B1a", b1).GetGameObject();
        AddProbe("B1a_deep", b1a);  // three levels below the bus: never located nor gathered
        AddProbe("B2", bus);
    });
    // The step is long enough for one fixed step but not for two. With two, each name would stand
    // twice under "fixed" and the comparison with order would fail.
    world.Step(0.025);  // start, one fixed step, one update
    world.SendPause(true);
    world.SendPause(false);
    world.SendQuit();
    EventController::RaiseEvent("Ping");

    const Strings order{"S1", "S1a", "S2", "B1", "B1a", "B2"};
    for (const char* kind : {"locate", "awake", "start", "fixed", "update", "pause", "resume", "quit"})
        EXPECT_EQ(journal.Names(kind), order) << kind;
    // An event is journalled as probe name, dot, event name, so the expected list is derived from
    // the same order: "S1.Ping", "S1a.Ping" and so on.
    Strings events;
    for (const auto& name : order)
        events.push_back(name + ".Ping");
    EXPECT_EQ(Events(), events);
}

TEST_F(EventBus, ControllersAreLocatedByOwnActiveFlagAndBeforeAnyWake) {
    world.LoadScene([&] {
        auto& bus = AddBus().GetGameObject();
        auto& off = AddProbe("Off", bus).GetGameObject();
        off.SetActive(false);
        AddProbe("UnderOff", off);  // its own flag is set, so it is located though its parent is off
        AddProbe("On", bus);
    });
    EXPECT_EQ(journal.Names("locate"), (Strings{"UnderOff", "On"}));
    // Wakes are journalled too, so a locate line in first place shows that locating starts before
    // the first wake.
    EXPECT_EQ(journal.lines.front(), "locate:UnderOff");
    // The bus also enters itself in the registry, so looking it up by type gives the same object
    // as Instance.
    EXPECT_EQ(Qarn::Controllers::Get<EventController>(), EventController::Instance());
}

TEST_F(EventBus, GroupsBelowTheSceneRootAreLocatedAtAnyDepthAfterTheControllers) {
    world.LoadScene([&] {
        auto& root = Object("Root");
        auto& a = Object("A", &root);
        auto& deep = Object("Deep", &Object("A2", &Object("A1", &a)));
        // Deep gets its component before A does, so the expected "A", "Deep" comes from the walk
        // down the hierarchy and not from the order of adding.
        deep.AddComponent<GroupProbe>(journal);
        a.AddComponent<GroupProbe>(journal);
        auto& hidden = Object("Hidden", &root);
        hidden.AddComponent<GroupProbe>(journal);
        // Unlike a controller whose own flag is off, an inactive group is still located, which is
        // why "Hidden" is in the expected list.
        hidden.SetActive(false);
        auto& bus = AddBus();
        // The root has to be set inside the callback, because the groups are located during the
        // load.
        bus.SetSceneRootObj(&root);
        AddProbe("C", bus.GetGameObject());
    });
    EXPECT_EQ(journal.Names("group"), (Strings{"A", "Deep", "Hidden"}));
    // Stops the test here if the journal is too short, since the two lines below index into it.
    ASSERT_GE(journal.lines.size(), 2u);
    EXPECT_EQ(journal.lines[0], "locate:C");
    EXPECT_EQ(journal.lines[1], "group:A");
}

TEST_F(EventBus, ListenerInactiveAtWakeIsNeverCalledAndAGatheredOneIsSkippedWhileInactive) {
    Probe* late = nullptr;
    Probe* toggled = nullptr;
    world.LoadScene([&] {
        auto& bus = AddBus().GetGameObject();
        late = &AddProbe("Late", bus);
        // The flag is cleared before the wake, so the bus leaves this probe out of its gathered
        // list.
        late->active = false;
        toggled = &AddProbe("Toggled", bus);
    });
    // Too late to matter: the list was made at wake and is not made again, so no event or update
    // reaches this probe.
    late->active = true;
    EventController::RaiseEvent("One");
    // This one was gathered, so it is only passed over while inactive. "Two" is lost and not kept
    // for later: once the object is active again, the next event it sees is "Three".
    toggled->GetGameObject().SetActive(false);
    EventController::RaiseEvent("Two");
    toggled->GetGameObject().SetActive(true);
    world.Step(1.0 / 60);
    EventController::RaiseEvent("Three");

    EXPECT_EQ(Events(), (Strings{"Toggled.One", "Toggled.Three"}));
    EXPECT_EQ(journal.Names("update"), Strings{"Toggled"});
    EXPECT_EQ(journal.Names("awake"), Strings{"Toggled"});
}

// ---- dispatch ------------------------------------------------------------------------------------------

TEST_F(EventBus, EventRaisedInsideAHandlerReachesEveryListenerBeforeTheOuterOneMovesOn) {
    world.LoadScene([&] {
        auto& bus = AddBus().GetGameObject();
        AddProbe("A", bus).onEvent = [](std::string_view name, const Qarn::EventParam&) {
            // Without this test the handler would raise "Inner" again when "Inner" itself arrives,
            // and the recursion would never end.
            if (name == "Outer")
                EventController::RaiseEvent("Inner");
        };
        AddProbe("B", bus);
    });
    EventController::RaiseEvent("Outer");
    // The inner raise runs a whole dispatch, A then B, while the outer one still stands at A, so B
    // hears "Inner" before "Outer". "A.Outer" comes first because a probe writes its line before
    // it calls its handler.
    EXPECT_EQ(Events(), (Strings{"A.Outer", "A.Inner", "B.Inner", "B.Outer"}));
}

TEST_F(EventBus, EveryMemberGetsTheSameStepWithinAFrame) {
    Probe* a = nullptr;
    Probe* b = nullptr;
    world.LoadScene([&] {
        auto& bus = AddBus().GetGameObject();
        a = &AddProbe("A", bus);
        b = &AddProbe("B", bus);
    });
    Engine::Time::SetTimeScale(0.5f);
    // At half scale 0.05 s becomes 0.025 s of game time, which is the step each probe should
    // record.
    world.Step(0.05);
    // Reset before the assertions, because a failed ASSERT leaves the test at once and would skip
    // a reset placed after it.
    Engine::Time::SetTimeScale(1);
    ASSERT_EQ(a->updateSteps.size(), 1u);
    EXPECT_FLOAT_EQ(a->updateSteps[0], 0.025f);
    EXPECT_EQ(a->updateSteps, b->updateSteps);
    ASSERT_FALSE(a->fixedSteps.empty());
    EXPECT_FLOAT_EQ(a->fixedSteps[0], world.GetClock().fixedDeltaTime);
}

TEST_F(EventBus, ParamReachesEveryListenerUnchanged) {
    std::vector<std::int64_t> seen;
    Probe* first = nullptr;
    world.LoadScene([&] {
        auto& bus = AddBus().GetGameObject();
        auto record = [&](std::string_view, const Qarn::EventParam& param) {
            // A parameter that lost its integer shows up as -1 in the list and fails the
            // comparison there.
            seen.push_back(param.p0.GetInt().value_or(-1));
            // The lambda captures first by reference, so it compares with the value assigned
            // below, before the raise.
            EXPECT_EQ(param.sender.GetObject<Probe>(), first);
        };
        first = &AddProbe("A", bus);
        first->onEvent = record;
        AddProbe("B", bus).onEvent = record;
    });
    // The first argument becomes the sender and the second p0, so both listeners should read 7.
    EventController::RaiseEvent(Qarn::EventList::Service::INIT_AD_DONE, Qarn::EventParam(first, 7));
    EXPECT_EQ(seen, (std::vector<std::int64_t>{7, 7}));
    EXPECT_EQ(Events(), (Strings{"A.Service.INIT_AD_DONE", "B.Service.INIT_AD_DONE"}));
}

TEST_F(EventBus, AFailingListenerStopsThatDispatchAndReachesTheRaiser) {
    world.LoadScene([&] {
        auto& bus = AddBus().GetGameObject();
        AddProbe("A", bus).onEvent = [](std::string_view name, const Qarn::EventParam&) {
            if (name == "Boom")
                throw std::runtime_error("listener failed");
        };
        AddProbe("B", bus);
    });
    EXPECT_THROW(EventController::RaiseEvent("Boom"), std::runtime_error);
    EventController::RaiseEvent("Calm");
    // "B.Boom" is missing because the exception leaves the loop at A. Both "Calm" lines show that
    // the bus still dispatches normally afterwards.
    EXPECT_EQ(Events(), (Strings{"A.Boom", "A.Calm", "B.Calm"}));
}

TEST_F(EventBus, DestroyedMemberIsSkippedAndTheOthersStillCalled) {
    Probe* gone = nullptr;
    world.LoadScene([&] {
        auto& bus = AddBus().GetGameObject();
        AddProbe("A", bus);
        gone = &AddProbe("Gone", bus);
        AddProbe("C", bus);
    });
    // The object goes after gathering, so the bus has already listed it. Events and updates must
    // both pass over the dead entry and go on to C.
    world.DestroyImmediate(gone->GetGameObject());
    EventController::RaiseEvent("Ping");
    world.Step(1.0 / 60);
    EXPECT_EQ(Events(), (Strings{"A.Ping", "C.Ping"}));
    EXPECT_EQ(journal.Names("update"), (Strings{"A", "C"}));
}

TEST_F(EventBus, AListenerThatDestroysTheBusEndsTheDispatch) {
    world.LoadScene([&] {
        auto& statics = AddContainer().GetGameObject();
        // Static probes are called first, so this handler removes the bus in the middle of its own
        // dispatch, before UnderBus has its turn. Destroyer sits below the container and not below
        // the bus, so it outlives the call.
        AddProbe("Destroyer", statics).onEvent = [this](std::string_view, const Qarn::EventParam&) {
            world.DestroyImmediate(EventController::Instance()->GetGameObject());
        };
        AddProbe("UnderBus", AddBus().GetGameObject());
    });
    EventController::RaiseEvent("Ping");
    // Reaches nobody, since no bus is left. If Destroyer were called again, its handler would
    // dereference a null Instance.
    EventController::RaiseEvent("Again");
    EXPECT_EQ(Events(), Strings{"Destroyer.Ping"});
    EXPECT_EQ(EventController::Instance(), nullptr);
}

TEST_F(EventBus, RaisesWithNoLiveBusReachNobodyAndLogNothing) {
    const auto before = Engine::Log::Ring().size();
    EventController::RaiseEvent("Early");
    EventController::RaiseEventDelay(0.1f, "Early");
    EventController* bus = nullptr;
    world.LoadScene([&] {
        bus = &AddBus();
        AddProbe("A", Object("Elsewhere"));  // not below the bus
    });
    world.DestroyImmediate(bus->GetGameObject());
    EventController::RaiseEvent("Late");
    // Twice the 0.1 s delay, so a delayed raise that had been kept would fall due within this
    // step.
    world.Step(0.2);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(Engine::Log::Ring().size(), before);
}

TEST_F(EventBus, WakeSetsTheLogFilterForTheRoleAndSixtyFramesPerSecond) {
    struct Case {
        Engine::Role role;
        Engine::LogType filter;
    };
    for (Case c : {Case{Engine::Role::DevelopmentHost, Engine::LogType::Log},
                   Case{Engine::Role::Device, Engine::LogType::Warning}}) {
        // Each case has its own world, so the bus of the first case is destroyed before the second
        // one wakes and they never count as two buses.
        Engine::World scene;
        Engine::Application::SetRole(c.role);
        // The rate of 30 and the Error filter below differ from both expected results, so the
        // checks pass only if the wake itself wrote new values.
        Engine::Application::SetTargetFrameRate(30);
        Engine::Log::SetFilter(Engine::LogType::Error);
        scene.LoadScene([&] { scene.CreateObject("Bus").AddComponent<EventController>(); });
        EXPECT_EQ(Engine::Log::Filter(), c.filter);
        EXPECT_EQ(Engine::Application::TargetFrameRate(), 60);
    }
}

// ---- delayed raise -------------------------------------------------------------------------------------

TEST_F(EventBus, DelayedRaiseWaitsInScaledTimeAndHaltsAtTimeScaleZero) {
    world.LoadScene([&] { AddProbe("A", AddBus().GetGameObject()); });
    world.Step(0.1);
    EventController::RaiseEventDelay(0.25f, "Later", Qarn::EventParam(nullptr, 1));
    Engine::Time::SetTimeScale(0);
    // Three seconds of unscaled time, far beyond the 0.25 s delay, yet at scale zero none of it
    // counts towards the wait.
    for (int i = 0; i < 30; ++i)
        world.Step(0.1);
    EXPECT_TRUE(Events().empty());
    Engine::Time::SetTimeScale(1);
    world.Step(0.1);
    world.Step(0.1);  // 0.2 s of game time since the raise
    EXPECT_TRUE(Events().empty());
    // Brings the game time since the raise to 0.3 s, past the 0.25 s asked for.
    world.Step(0.1);
    EXPECT_EQ(Events(), Strings{"A.Later"});
}

TEST_F(EventBus, DelayedRaiseEndsWithItsBus) {
    // A handle, not the address: the freed bus's memory may well hold the next one.
    Engine::Ref<EventController> first;
    world.LoadScene([&] {
        // The adopted container outlives the load, so Static listens under NextBus as well and
        // would journal "Later" if the pending raise had passed to the new bus.
        auto& statics = AddContainer().GetGameObject();
        AddProbe("Static", statics);
        first = &AddBus();
    });
    EventController::RaiseEventDelay(0.1f, "Later");
    world.LoadScene([&] { AddBus("NextBus"); });  // replaces the first bus before the wait is over
    // One second in all, ten times the delay, so a raise that was still pending would have fired.
    for (int i = 0; i < 10; ++i)
        world.Step(0.1);
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(first) << "the first bus went with its scene";
    ASSERT_NE(EventController::Instance(), nullptr);
    EXPECT_EQ(EventController::Instance()->Name(), "NextBus");
}

// ---- single instance and scene loads -------------------------------------------------------------------

TEST_F(EventBus, TwoBusesInAFreshSceneFailAndStayIdleUntilTheNextScene) {
    world.LoadScene([&] {
        AddProbe("UnderFirst", AddBus("First").GetGameObject());
        AddProbe("UnderSecond", AddBus("Second").GetGameObject());
    });
    EXPECT_TRUE(Logged(Engine::LogType::Exception, "More than 1 EventController on Scene"));
    EXPECT_EQ(EventController::Instance(), nullptr);
    world.Step(1.0 / 60);
    EventController::RaiseEvent("Ping");
    // Not even a locate or awake line: with two buses, neither one gathers or wakes what is below
    // it.
    EXPECT_TRUE(journal.lines.empty());

    // Neither failed bus was marked to survive, so both go with their scene and the third is alone
    // and works normally.
    world.LoadScene([&] { AddProbe("Fresh", AddBus("Third").GetGameObject()); });
    EventController::RaiseEvent("Ping");
    EXPECT_EQ(Events(), Strings{"Fresh.Ping"});
}

TEST_F(EventBus, SurvivingBusIsReplacedByTheNextScenesBus) {
    EventController* old = nullptr;
    Probe* statics = nullptr;
    world.LoadScene([&] {
        statics = &AddProbe("Static", AddContainer().GetGameObject());
        old = &AddBus("OldBus");
        // Keeps the bus and the probe below it through the next load, so that two live buses meet
        // there.
        old->SetIsDontDestroy(true);
        AddProbe("Old", old->GetGameObject());
    });
    world.Step(1.0 / 60);
    // The old bus is destroyed further down, after which the plain pointer would dangle. The
    // handle compares equal to null instead.
    Engine::Ref<EventController> oldRef(old);
    journal.lines.clear();

    EventController* fresh = nullptr;
    world.LoadScene([&] {
        fresh = &AddBus("NewBus");
        AddProbe("New", fresh->GetGameObject());
    });
    EXPECT_EQ(EventController::Instance(), fresh);
    EventController::RaiseEvent("Ping");
    world.Step(1.0 / 60);  // the survivor lingers this frame, but only the current bus drives
    // "Static" is still called because the surviving container passes to the new bus, while "Old"
    // hears nothing although its bus is not yet gone when the event is raised.
    EXPECT_EQ(Events(), (Strings{"Static.Ping", "New.Ping"}));
    EXPECT_EQ(journal.Names("update"), (Strings{"Static", "New"}));
    EXPECT_EQ(oldRef, nullptr);
    EXPECT_EQ(Qarn::Controllers::Get<EventController>(), fresh);
}

TEST_F(EventBus, SurvivingBusStaysCurrentWhenTheNextSceneHasNone) {
    EventController* survivor = nullptr;
    world.LoadScene([&] {
        survivor = &AddBus();
        survivor->SetIsDontDestroy(true);
        AddProbe("Kept", survivor->GetGameObject());
    });
    world.Step(1.0 / 60);
    // Unrelated is not below the surviving bus, so it stays out of the expected list. The raise
    // follows with no step in between, so the survivor must be current as soon as the load ends.
    world.LoadScene([&] { AddProbe("Unrelated", Object("Level")); });
    EventController::RaiseEvent("Ping");
    EXPECT_EQ(EventController::Instance(), survivor);
    EXPECT_EQ(Events(), Strings{"Kept.Ping"});
}

TEST_F(EventBus, TheAdoptedContainerSurvivesAndLaterContainersAreDestroyed) {
    Qarn::StaticObjectsContainer* first = nullptr;
    world.LoadScene([&] {
        first = &AddContainer();
        AddProbe("Static", first->GetGameObject());
        // The bus is what adopts the container, so the first scene needs one even though nothing
        // hangs below it.
        AddBus();
    });
    world.Step(1.0 / 60);
    Engine::Ref<Qarn::StaticObjectsContainer> second;
    world.LoadScene([&] {
        auto& other = AddContainer("OtherStatics");
        second = &other;
        AddProbe("OtherStatic", other.GetGameObject());
        AddProbe("Level", AddBus().GetGameObject());
    });
    world.Step(1.0 / 60);
    EXPECT_EQ(EventController::StaticObjects(), first);
    EXPECT_EQ(second, nullptr);
    journal.lines.clear();
    EventController::RaiseEvent("Ping");
    // "OtherStatic" went with its container. The new bus walks the first container and then its
    // own children, hence "Static" before "Level".
    EXPECT_EQ(Events(), (Strings{"Static.Ping", "Level.Ping"}));
}

TEST_F(EventBus, ABusDestroyedBeforeItsFirstFrameDoesNotBlockTheNextScene) {
    world.LoadScene([&] { AddBus("Short"); });
    // The bus from the first load was never stepped. It has to count as gone here, or this load
    // would fail as a scene with two buses does.
    world.LoadScene([&] { AddProbe("A", AddBus("Next").GetGameObject()); });  // no frame in between
    EventController::RaiseEvent("Ping");
    EXPECT_EQ(Events(), Strings{"A.Ping"});
}

// ---- registry ------------------------------------------------------------------------------------------

class Registered : public Engine::Component {};
// A second type that has never been registered, so the null lookup at the end cannot be confused
// with an entry left by the first type.
class OtherRegistered : public Engine::Component {};

TEST_F(EventBus, ControllersReplaceEntriesAndAnswerNoneForNullOrDestroyed) {
    auto& a = Object("A").AddComponent<Registered>();
    auto& b = Object("B").AddComponent<Registered>();
    Qarn::Controllers::Add<Registered>(&a);
    Qarn::Controllers::Add<Registered>(&b);
    EXPECT_EQ(Qarn::Controllers::Get<Registered>(), &b);
    world.DestroyImmediate(b.GetGameObject());
    // The registry holds one entry per type, so destroying b does not bring a back, although a is
    // still alive.
    EXPECT_EQ(Qarn::Controllers::Get<Registered>(), nullptr);

    // Checked beforehand so that the same message found after the null Add can only come from that
    // call.
    EXPECT_FALSE(Logged(Engine::LogType::Error, "add null controller"));
    Qarn::Controllers::Add<OtherRegistered>(nullptr);
    EXPECT_TRUE(Logged(Engine::LogType::Error, "add null controller"));
    EXPECT_EQ(Qarn::Controllers::Get<OtherRegistered>(), nullptr);
}

}  // namespace
