// Balance fights: how many level-30 fights one core simulates per second (a whole fight each: the
// scene built in a fresh world, the meter frozen, frames stepped to game over), and how the worker
// processes scale: the same batch of level-30 fights on J workers, with the speed-up over J = 1 and
// the 0.8 x J it should reach. Then the same batch through the program itself, with J = N forked
// workers and under mpirun on N ranks, one after the other: the ranks' speed-up over N = 1 and their
// rate beside the forked run's (vs_forked, 0.9 or more).
// Every run gives the one-minute load average it ran in: the machine may be shared.
//
//   bench_balance --benchmark_filter=Workers   (J = 1, 2, 4, 8 and the number of cores, in that order)
//   bench_balance --benchmark_filter=Mpi       (N = J = 1, 2, 4, 8 and the number of cores)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/BalanceFight.h"
#include "app/BalanceModel.h"
#include "app/BalanceReport.h"
#include "app/BalanceWorkers.h"
#include "platform/core/Log.h"

extern char** environ;

namespace {

constexpr int kLevel = 30;
constexpr int kBatch = 600;  // fights per worker run, whatever J is
// Fights per run of the program: twice the batch, so that a run on all cores still lasts seconds and
// the start of mpirun or of the workers weighs little.
constexpr int kProgramBatch = 2 * kBatch;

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

double LoadAverage() {
    double load = 0;
    return ::getloadavg(&load, 1) == 1 ? load : -1;
}

// The fighter counts of a scaling run: 1, 2, 4, 8 below the number of cores, then the number of cores.
void FighterCounts(benchmark::internal::Benchmark* benchmark) {
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int fighters : {1, 2, 4, 8})
        if (fighters < cores)
            benchmark->Arg(fighters);
    benchmark->Arg(cores);
}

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
    state.counters["load_1min"] = LoadAverage();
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
    ->Apply(FighterCounts)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// The fights per second of N = 1 over MPI, for the speed-up of the larger N.
double g_OneRankRate = 0;

// Runs the program's balance mode on the batch's level-30 fights, with `fighters` forked workers or,
// with `mpi`, under `mpirun -np fighters`, and returns the rate it reports (timed from the first fight
// to the last in both modes); 0, with `error` set, on a failure.
double FightsPerSecondOfRun(bool mpi, int fighters, std::string& error) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("armybattle-bench-balance-" + std::to_string(::getpid()));
    std::vector<std::string> arguments;
    if (mpi) {
        arguments = {ARMYBATTLE_MPIEXEC, "--oversubscribe", "-np", std::to_string(fighters)};
        if (::geteuid() == 0)
            arguments.insert(arguments.begin() + 1, "--allow-run-as-root");
    }
    // kProgramBatch fights of level 30: the five words, kProgramBatch / 5 trials each.
    arguments.insert(arguments.end(),
                     {ARMYBATTLE_PROGRAM, "balance", "--levels", std::to_string(kLevel), "--trials",
                      std::to_string(kProgramBatch / static_cast<int>(App::kRatingCount)), "--config",
                      kAssets.string(), "--out", out.string()});
    if (mpi)
        arguments.push_back("--mpi");
    else
        arguments.insert(arguments.end(), {"--jobs", std::to_string(fighters)});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::filesystem::path summary = out.string() + ".txt";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, summary.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    int status = 0;
    const bool ended =
        !failed && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::ifstream in(summary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(summary);
    std::filesystem::remove_all(out);
    // "600 fights in 37.1 s (16.2 fights/s); wrote ..."
    const std::string line = text.str();
    const std::size_t rate = line.rfind(" fights/s)");
    const std::size_t open = rate == std::string::npos ? rate : line.rfind('(', rate);
    if (!ended || open == std::string::npos) {
        error = std::string(argv[0]) + (mpi ? " -np " : " --jobs ") + std::to_string(fighters) + " failed";
        return 0;
    }
    return std::atof(line.substr(open + 1, rate - open - 1).c_str());
}

// The batch through the program: forked at J = N, then over MPI at N, one after the other.
void BM_Level30FightsOverMpi(benchmark::State& state) {
    const int ranks = static_cast<int>(state.range(0));
    double rate = 0, forked = 0;
    for (auto _ : state) {
        std::string error;
        forked = FightsPerSecondOfRun(false, ranks, error);
        rate = forked > 0 ? FightsPerSecondOfRun(true, ranks, error) : 0;
        if (rate <= 0) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    if (ranks == 1)
        g_OneRankRate = rate;
    state.counters["fights_per_s"] = rate;
    state.counters["forked_fights_per_s"] = forked;
    state.counters["vs_forked"] = rate / forked;
    state.counters["load_1min"] = LoadAverage();
    if (g_OneRankRate > 0) {
        state.counters["speed_up"] = rate / g_OneRankRate;
        state.counters["target"] = 0.8 * ranks;
    }
}
BENCHMARK(BM_Level30FightsOverMpi)
    ->Apply(FighterCounts)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
