// Costs of the battle world: a full 60 Hz frame of two marching armies (navigation and trigger
// contacts) beside the bare kernel of the same battle (BareKernel.h), how that cost scales per agent,
// how it spreads over worker threads, and trigger detection alone for a packed crowd.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "bench/world/BareKernel.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/world/Collider.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavMeshSurface.h"
#include "platform/world/Navigation.h"
#include "platform/world/Physics.h"
#include "platform/world/WorkerPool.h"

namespace {

using namespace Engine;

// A soldier that walks to one enemy, re-aiming at it every frame as the battle does, and counts touches.
class Marcher final : public Component {
public:
    NavMeshAgent* agent = nullptr;
    Transform* target = nullptr;
    int touching = 0;

    void Update() override {
        if (target)
            agent->SetDestination(target->Position());
        agent->SetSpeed(touching > 0 ? 1.0f : 4.0f);
    }

protected:
    void OnTriggerEnter(Collider&) override { ++touching; }
    void OnTriggerExit(Collider&) override { --touching; }
};

// Marks the moments between the phases of a frame: the units' updates begin and end, and the late
// updates begin once navigation has run. One runs at the front of the updates and of the late updates
// (`First`), one at the end of the updates; the order is read when the component is added.
using Moment = std::chrono::steady_clock::time_point;
struct Moments {
    Moment updatesBegin, updatesEnd, lateBegin;
};

template <bool First>
class PhaseClock final : public Component {
public:
    Moments* moments = nullptr;

    int ExecutionOrder() const override {
        return First ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    void Update() override {
        (First ? moments->updatesBegin : moments->updatesEnd) = std::chrono::steady_clock::now();
    }
    void LateUpdate() override {
        if (First)
            moments->lateBegin = std::chrono::steady_clock::now();
    }
};

// Each phase's time of a frame: the fixed steps before the updates (with the contact search and its
// callbacks), the units' updates, navigation, and the rest of the frame.
struct Phases {
    Moments moments;
    std::vector<double> physics, updates, navigation, rest;

    void Watch(World& world) {
        world.CreateObject("first clock").AddComponent<PhaseClock<true>>().moments = &moments;
        world.CreateObject("last clock").AddComponent<PhaseClock<false>>().moments = &moments;
    }
    void Add(Moment start, Moment end) {
        auto ms = [](Moment from, Moment to) {
            return std::chrono::duration<double, std::milli>(to - from).count();
        };
        physics.push_back(ms(start, moments.updatesBegin));
        updates.push_back(ms(moments.updatesBegin, moments.updatesEnd));
        navigation.push_back(ms(moments.updatesEnd, moments.lateBegin));
        rest.push_back(ms(moments.lateBegin, end));
    }
};

// Two armies of `perSide` soldiers in blocks 0.5 apart, 12 units between them, each soldier sent at a
// random enemy; every eleventh of a block is big, as in the game.
void BuildBattle(World& world, int perSide) {
    Random::InitState(3);
    world.LoadScene([&] {
        float side = std::max(60.0f, 2.0f * std::sqrt(static_cast<float>(perSide)) + 40.0f);
        world.CreateObject("ground").AddComponent<NavMeshGround>().size = {side, side};
        std::vector<Marcher*> armies[2];
        int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(perSide))));
        for (int army = 0; army < 2; ++army) {
            GameObject& group = world.CreateObject(army == 0 ? "allies" : "enemies");
            group.GetTransform().SetPosition(
                {-0.25f * static_cast<float>(columns), 0, army == 0 ? -6.0f : 6.0f});
            for (int i = 0; i < perSide; ++i) {
                GameObject& unit = world.CreateObject("unit", &group.GetTransform());
                float row = 0.5f * static_cast<float>(i / columns);
                unit.GetTransform().SetLocalPosition(
                    {0.5f * static_cast<float>(i % columns), 0, army == 0 ? -row : row});
                bool big = i >= 10 && i % 10 == 0;
                unit.GetTransform().SetLocalScale(Vector3{big ? 0.6f : 0.3f});
                auto& collider = unit.AddComponent<CapsuleCollider>();
                collider.radius = 0.5f;
                auto& marcher = unit.AddComponent<Marcher>();
                marcher.agent = &unit.AddComponent<NavMeshAgent>();
                marcher.agent->SetAcceleration(8);
                armies[army].push_back(&marcher);
            }
        }
        for (int army = 0; army < 2; ++army)
            for (Marcher* marcher : armies[army])
                marcher->target =
                    &armies[1 - army][static_cast<std::size_t>(Random::Range(0, perSide))]->GetTransform();
    });
}

// Medians of frame times in milliseconds.
template <class Frame>
std::vector<double> TimeFrames(std::size_t count, Frame&& frame) {
    std::vector<double> frames;
    frames.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        frame();
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

double Median(const std::vector<double>& sorted) {
    return sorted[sorted.size() / 2];
}

// A digest of where every agent stands, to compare runs bit for bit.
std::uint64_t PositionDigest(World& world) {
    std::uint64_t digest = 1469598103934665603ull;
    for (NavMeshAgent* agent : world.FindObjectsOfType<NavMeshAgent>()) {
        Vector3 p = agent->GetTransform().Position();
        std::uint32_t bits[3];
        std::memcpy(bits, &p, sizeof bits);
        for (std::uint32_t b : bits)
            digest = (digest ^ b) * 1099511628211ull;
    }
    return digest;
}

// One frame of a battle of N agents over ten simulated seconds (the march, the clash and the melee), on
// one thread, and the bare kernel of the same battle for as many frames right after it. 2,000, 10,000
// and 20,000 are the sizes of the peer the game is compared with.
void BM_BattleFrame(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    const int agents = static_cast<int>(state.range(0));
    World world;
    world.GetSystem<WorkerPool>().SetThreads(1);
    BuildBattle(world, agents / 2);
    world.Step(1.0 / 60);
    std::vector<double> frames;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        world.Step(1.0 / 60);
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(frames.begin(), frames.end());
    BenchWorld::BareKernel kernel;
    kernel.Build(agents / 2);
    kernel.Step(1.0f / 60);
    std::vector<double> kernelFrames = TimeFrames(frames.size(), [&] { kernel.Step(1.0f / 60); });
    state.counters["median_ms"] = Median(frames);
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    state.counters["contacts"] = static_cast<double>(world.GetSystem<PhysicsSystem>().ContactCount());
    state.counters["kernel_median_ms"] = Median(kernelFrames);
    state.counters["kernel_contacts"] = static_cast<double>(kernel.Contacts());
    state.counters["vs_kernel"] = Median(frames) / Median(kernelFrames);
}
BENCHMARK(BM_BattleFrame)->Arg(2000)->Arg(10000)->Arg(20000)->Iterations(600)->Unit(benchmark::kMillisecond);

// The same battle at different sizes; the counter is the frame's cost per agent, averaged over the
// march and the clash.
void BM_CostPerAgent(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    world.GetSystem<WorkerPool>().SetThreads(1);
    BuildBattle(world, static_cast<int>(state.range(0)) / 2);
    world.Step(1.0 / 60);
    for (auto _ : state)
        world.Step(1.0 / 60);
    state.counters["us_per_agent"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CostPerAgent)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

// The battle's frame on 1, 2 and 4 worker threads ("world.threads"), beside the same battle on one
// thread stepped in turn with it, frame for frame, so that both see the same load of a shared machine:
// the median, the speed-up over one thread and whether every agent ends where it does on one thread,
// bit for bit.
void BM_BattleFrameOnThreads(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    const int agents = static_cast<int>(state.range(0)), threads = static_cast<int>(state.range(1));
    World one, many;
    one.GetSystem<WorkerPool>().SetThreads(1);
    many.GetSystem<WorkerPool>().SetThreads(threads);
    Phases onePhases, manyPhases;
    for (World* world : {&one, &many}) {
        BuildBattle(*world, agents / 2);
        (world == &one ? onePhases : manyPhases).Watch(*world);
        world->Step(1.0 / 60);
    }
    std::vector<double> oneFrames, manyFrames;
    auto timed = [](World& world, std::vector<double>& frames, Phases& phases) {
        auto start = std::chrono::steady_clock::now();
        world.Step(1.0 / 60);
        auto end = std::chrono::steady_clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        phases.Add(start, end);
    };
    for (auto _ : state) {
        timed(many, manyFrames, manyPhases);
        state.PauseTiming();
        timed(one, oneFrames, onePhases);
        state.ResumeTiming();
    }
    std::sort(oneFrames.begin(), oneFrames.end());
    std::sort(manyFrames.begin(), manyFrames.end());
    state.counters["median_ms"] = Median(manyFrames);
    state.counters["one_thread_median_ms"] = Median(oneFrames);
    state.counters["speed_up"] = Median(oneFrames) / Median(manyFrames);
    // Where the frame goes on these threads, each phase's median; the units' updates stay on the
    // calling thread, in order, which bounds the speed-up (Amdahl): their one-thread share never shrinks.
    for (auto* phase : {&manyPhases.physics, &manyPhases.updates, &manyPhases.navigation, &manyPhases.rest,
                        &onePhases.updates})
        std::sort(phase->begin(), phase->end());
    state.counters["physics_ms"] = Median(manyPhases.physics);
    state.counters["updates_ms"] = Median(manyPhases.updates);
    state.counters["navigation_ms"] = Median(manyPhases.navigation);
    state.counters["rest_ms"] = Median(manyPhases.rest);
    const double serial = Median(onePhases.updates);
    state.counters["bound_with_updates_in_turn"] =
        Median(oneFrames) / (serial + (Median(oneFrames) - serial) / threads);
    state.counters["workers"] = many.GetSystem<WorkerPool>().Threads();
    state.counters["same_as_one_thread"] = PositionDigest(one) == PositionDigest(many) ? 1 : 0;
    state.counters["target"] = threads >= 4 ? 3.0 : 0.8 * threads;
    // The speed-up needs idle cores: the machine's load beside it, as the balance runs give theirs.
    double load = 0;
    state.counters["load_1min"] = ::getloadavg(&load, 1) == 1 ? load : -1;
}
BENCHMARK(BM_BattleFrameOnThreads)
    ->ArgsProduct({{10000}, {1, 2, 4}})
    ->ArgNames({"agents", "threads"})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// Trigger detection alone: 2,000 bodies packed so that each touches its eight neighbours.
void BM_TriggerDetection(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    world.LoadScene([&] {
        for (int i = 0; i < state.range(0); ++i) {
            GameObject& unit = world.CreateObject("unit");
            unit.GetTransform().SetPosition(
                {0.2f * static_cast<float>(i % 45), 0, 0.2f * static_cast<float>(i / 45)});
            unit.GetTransform().SetLocalScale(Vector3{0.3f});
            unit.AddComponent<CapsuleCollider>().radius = 0.5f;
        }
    });
    PhysicsSystem& physics = world.GetSystem<PhysicsSystem>();
    physics.DetectContacts();
    for (auto _ : state)
        physics.DetectContacts();
    state.counters["contacts"] = static_cast<double>(physics.ContactCount());
}
BENCHMARK(BM_TriggerDetection)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
