// Frame-loop costs of the engine core: per-component dispatch and waiting tasks.
#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace {

class EmptyUpdate final : public Engine::Component {
public:
    void Update() override {}
};

class TimerWaiter final : public Engine::Component {
public:
    Engine::Task Wait() {
        for (;;)
            co_await Engine::WaitForSeconds(1000.0f);
    }

protected:
    void Start() override { StartTask(Wait()); }
};

// One frame of the loop with N live components, each with an empty Update.
void BM_FrameWithEmptyUpdates(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::World world;
    world.LoadScene([&] {
        for (int i = 0; i < state.range(0); ++i)
            world.CreateObject("unit").AddComponent<EmptyUpdate>();
    });
    world.Step(1.0 / 60);
    for (auto _ : state)
        world.Step(1.0 / 60);
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameWithEmptyUpdates)->Arg(10000)->Unit(benchmark::kMicrosecond);

// One frame with N tasks each waiting on a timer that does not fire.
void BM_FrameWithWaitingTasks(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::World world;
    world.LoadScene([&] {
        for (int i = 0; i < state.range(0); ++i)
            world.CreateObject("waiter").AddComponent<TimerWaiter>();
    });
    world.Step(1.0 / 60);
    for (auto _ : state)
        world.Step(1.0 / 60);
}
BENCHMARK(BM_FrameWithWaitingTasks)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
