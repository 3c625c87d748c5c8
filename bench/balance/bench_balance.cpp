// Balance fights: how many level-30 fights one core simulates per second (a whole fight each: the
// scene built in a fresh world, the meter frozen, frames stepped to game over), and how the worker
// processes scale: the same batch of level-30 fights on J workers, with the speed-up over J = 1 and
// the 0.8 x J it should reach.
//
//   bench_balance --benchmark_filter=Workers   (J = 1, 2, 4, 8 and the number of cores, in that order)

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/BalanceFight.h"
#include "app/BalanceModel.h"
#include "app/BalanceReport.h"
#include "app/BalanceWorkers.h"
#include "platform/core/Log.h"

namespace {

constexpr int kLevel = 30;
constexpr int kBatch = 600;  // fights per worker run, whatever J is

const std::filesystem::path kAssets = ARMYBATTLE_ASSETS_DIR;

const ArmyBattle::GameTuning& Tuning() {
    static const ArmyBattle::GameTuning tuning =
        ArmyBattle::LoadGameTuning(kAssets / ArmyBattle::GAME_TUNING_FILE);
    return tuning;
}

// Level-30 fights of the shipped tuning, the five rating words in turn.
std::vector<App::FightJob> Level30Jobs(int count) {
    std::string error;
    std::vector<App::LevelArmy> armies = App::PlanArmies(Tuning().values, kLevel, error).value();
    std::vector<App::FightJob> jobs;
    for (int i = 0; i < count; ++i) {
        std::size_t rating = static_cast<std::size_t>(i) % App::kRatingCount;
        jobs.push_back({i, 0, kLevel, armies.back().allies, armies.back().coins, static_cast<int>(rating),
                        App::FightSeed(1, kLevel, rating, i)});
    }
    return jobs;
}

void BM_Level30FightOnOneCore(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    const Qarn::ServicesConfig services = Qarn::LoadServicesConfig(kAssets / Qarn::SERVICES_CONFIG_FILE);
    std::vector<App::FightJob> jobs = Level30Jobs(100);
    std::size_t next = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        App::FightResult result = App::RunBalanceFight(jobs[next++ % jobs.size()], Tuning(), services);
        frames += result.frames;
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["fights_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["fight_frames"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Level30FightOnOneCore)->Unit(benchmark::kMillisecond)->MinTime(3);

// User and system time of every waited-for child process so far.
double ChildrenCpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The fights per second of J = 1, measured first, for the speed-up of the larger J.
double g_OneWorkerRate = 0;

void BM_Level30FightsOnWorkers(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    std::vector<App::FightJob> jobs = Level30Jobs(kBatch);
    App::WorkerPoolOptions options{ARMYBATTLE_PROGRAM, kAssets, {}, workers};
    double seconds = 0;
    const double cpuBefore = ChildrenCpuSeconds();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string error;
        auto results = App::RunFightsInWorkers(jobs, options, nullptr, error);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!results) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(results);
    }
    const double rate = static_cast<double>(state.iterations() * kBatch) / seconds;
    if (workers == 1)
        g_OneWorkerRate = rate;
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["fights_per_s"] = rate;
    // CPU time the workers spent per fight: when it stays as at J = 1 while the rate falls short, the
    // cores were busy with other work, not with this.
    state.counters["worker_cpu_ms_per_fight"] =
        1000 * (ChildrenCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations() * kBatch);
    if (g_OneWorkerRate > 0) {
        state.counters["speed_up"] = rate / g_OneWorkerRate;
        state.counters["target"] = 0.8 * workers;
    }
}
BENCHMARK(BM_Level30FightsOnWorkers)
    ->Apply([](benchmark::internal::Benchmark* benchmark) {
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        for (int workers : {1, 2, 4, 8})
            if (workers < cores)
                benchmark->Arg(workers);
        benchmark->Arg(cores);
    })
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
