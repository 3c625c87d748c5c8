// Costs of the battle world: a full 60 Hz frame of two marching armies (navigation and trigger
// contacts), how that cost scales per agent, and trigger detection alone for a packed crowd.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/World.h"
#include "platform/world/Collider.h"
#include "platform/world/NavMeshAgent.h"
#include "platform/world/NavMeshSurface.h"
#include "platform/world/Navigation.h"
#include "platform/world/Physics.h"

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

// One frame of a 1,000-against-1,000 battle over ten simulated seconds: the march, the clash and the melee.
void BM_BattleFrame(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
    BuildBattle(world, static_cast<int>(state.range(0)) / 2);
    world.Step(1.0 / 60);
    std::vector<double> frames;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        world.Step(1.0 / 60);
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    state.counters["contacts"] = static_cast<double>(world.GetSystem<PhysicsSystem>().ContactCount());
}
BENCHMARK(BM_BattleFrame)->Arg(2000)->Iterations(600)->Unit(benchmark::kMillisecond);

// The same battle at different sizes; the counter is the frame's cost per agent, averaged over the
// march and the clash.
void BM_CostPerAgent(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    World world;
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
    ->Arg(10000)
    ->Iterations(300)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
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
