/*
 * Defines the command line of the balance mode and runs it from planning to the written files.
 * Parsing fills one shared BalanceCommandLine, whose mode decides in RunBalanceCommand whether the
 * process serves as a worker or coordinates the run. The coordinator, RunBalance, resolves and
 * loads the tunings, plans armies, builds the job list, has it fought by worker processes or MPI
 * ranks, and aggregates the results. Bad input, an oversized run or an unusable out folder ends it
 * before the first fight. Tunings are matched by position, so the tuning list, the loaded assets
 * and the plans must keep one order.
 */
#include "app/BalanceCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "app/BalanceFight.h"
#include "app/BalanceMpi.h"
#include "app/BalanceReport.h"
#include "app/BalanceWorkers.h"
#include "app/ExitCodes.h"
#include "game/GameTuning.h"

namespace App {

namespace {

// Bounds both the detected core count and the value --jobs accepts.
constexpr int kMaxJobs = 256;
constexpr int kMaxTrials = 100000;
constexpr std::int64_t kMaxFights = 10'000'000;  // a few hours on all cores; keeps the job list small
constexpr int kBarWidth = 40;

// A bar redrawn in place on a terminal; elsewhere (a log file, a pipe) one line per tenth of the run.
class ProgressBar {
public:
    // A null stream is allowed: the && keeps fileno from being called on it, and Show then returns
    // at once.
    explicit ProgressBar(std::FILE* out) : m_Out(out), m_Terminal(out && ::isatty(::fileno(out))) {}

    void Show(int done, int total) {
        if (!m_Out || total <= 0)
            return;
        // The 64-bit factor matters, since 10,000,000 fights times 1000 would overflow an int. For
        // 37 of 600 fights this gives 61, which fills 40 * 61 / 1000 = 2 cells and prints 6.1%.
        int permille = static_cast<int>(1000LL * done / total);
        if (m_Terminal) {
            // Redrawing only when the per mille changes keeps a long run from flooding the
            // terminal; the final call gets through regardless, because it writes the closing line
            // break.
            if (permille == m_Shown && done != total)
                return;
            int filled = kBarWidth * permille / 1000;
            std::fprintf(m_Out, "\r[%s%s] %5.1f%% %d/%d fights, %.0f s", std::string(filled, '#').c_str(),
                         std::string(kBarWidth - filled, '.').c_str(), permille / 10.0, done, total,
                         Elapsed());
            if (done == total)
                std::fputc('\n', m_Out);
        } else {
            // Compares tenths of the run: going from 99 to 100 per mille changes 0 to 1 and
            // prints. The initial -1 / 100 truncates to 0, so the opening call with nothing done
            // prints no line here.
            if (permille / 100 == m_Shown / 100 && done != total)
                return;
            std::fprintf(m_Out, "%3d%% %d/%d fights, %.0f s\n", permille / 10, done, total, Elapsed());
        }
        m_Shown = permille;
        // The bar has no line break until the end, so a buffered stream could hold it back without
        // this.
        std::fflush(m_Out);
    }
    double Elapsed() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Start).count();
    }

private:
    std::FILE* m_Out;
    bool m_Terminal;
    // Per mille at the last output; -1 matches no real value, so a terminal gets its empty bar on
    // the first call.
    int m_Shown = -1;
    // The clock starts at construction, so create the bar right before the work that Elapsed is to
    // time.
    std::chrono::steady_clock::time_point m_Start = std::chrono::steady_clock::now();
};

}  // namespace

void AddBalanceCommands(CLI::App& cli, BalanceCommandLine& options) {
    // hardware_concurrency may return 0 when the count is unknown, and the clamp turns that into
    // one worker. This has to happen before the parse, which overwrites it when --jobs is given.
    options.jobs = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxJobs);
    CLI::App* balance = cli.add_subcommand(
        "balance",
        "Fight seeded headless battles for every tuning, level and rating word; write balance.csv and a "
        "chart per tuning");
    balance
        ->add_option_function<std::string>(
            "--levels",
            [&options](const std::string& text) {
                std::string error;
                // The check below has already refused malformed text when this runs, so value_or
                // is just a fallback that keeps the earlier range.
                options.levels = ParseLevelRange(text, error).value_or(options.levels);
            },
            "displayed levels A-B (default 1-30)")
        ->check(CLI::Validator(
            [](std::string& text) {
                std::string error;
                // CLI11 takes an empty string as success and any other text as the message to
                // show.
                return ParseLevelRange(text, error) ? std::string() : error;
            },
            "A-B"));
    balance->add_option("--trials", options.trials, "fights per level and rating word (default 20)")
        ->check(CLI::Range(1, kMaxTrials));
    CLI::Option* jobs =
        balance->add_option("--jobs", options.jobs, "worker processes (default: the number of cores)")
            ->check(CLI::Range(1, kMaxJobs));
    balance->add_option("--config", options.configDir, "folder with the configuration assets");
    balance->add_option("--out", options.outDir, "folder for balance.csv and the charts (default .)");
    balance->add_option("--seed", options.seed, "seed of the fights (default 1)")
        ->check(CLI::NonNegativeNumber);
    balance->add_option("--tuning", options.tunings,
                        "tuning files, or folders of them, to compare (default: the configuration's)");
    // Under mpirun the ranks are the fighters; a worker count there would say nothing.
    balance->add_flag("--mpi", options.mpi, "fight on the ranks of an mpirun instead of worker processes")
        ->excludes(jobs);
    balance->callback([&options] { options.mode = BalanceCommandLine::Mode::Balance; });

    // The worker side: started by the balance mode, never by a person, so it is left out of the help.
    CLI::App* worker = cli.add_subcommand("balance-worker", "");
    worker->group("");
    worker->add_option("--config", options.configDir, "folder with the configuration assets");
    worker->add_option("--tuning", options.tunings, "tuning files, in the run's order");
    worker->callback([&options] { options.mode = BalanceCommandLine::Mode::Worker; });
}

int RunBalance(const BalanceCommandLine& options, const std::filesystem::path& configDir,
               const std::filesystem::path& program, std::FILE* out, std::FILE* progress) {
    std::string error;
    std::optional<std::vector<TuningFile>> tunings = ResolveTuningFiles(options.tunings, configDir, error);
    // Loading is skipped when resolving failed, so error still holds the first cause and the
    // single check below covers both steps.
    std::optional<FightAssets> assets = tunings ? LoadFightAssets(configDir, *tunings, error) : std::nullopt;
    if (!assets) {
        std::fprintf(stderr, "Cannot balance: %s\n", error.c_str());
        return kExitBadInput;
    }
    std::vector<TuningPlan> plans;
    for (std::size_t i = 0; i < tunings->size(); ++i) {
        const ArmyBattle::EconomyTuning& values = assets->tunings[i].values;
        // Armies are planned from level 1 even when the range starts later, because what a player
        // owns at a level follows from the levels before it.
        std::optional<std::vector<LevelArmy>> armies = PlanArmies(values, options.levels.last, error);
        if (!armies) {
            std::fprintf(stderr, "Cannot balance %s: %s\n", (*tunings)[i].name.c_str(), error.c_str());
            return kExitBadInput;
        }
        plans.push_back({(*tunings)[i].name, values, std::move(*armies)});
    }
    // Counted in 64 bits before the job list is built. The defaults with one tuning give 30 levels
    // * 5 ratings * 20 trials = 3000; 1000 levels at 100,000 trials give 500,000,000 per tuning,
    // so five tunings would already pass the int range.
    const std::int64_t fights = static_cast<std::int64_t>(options.levels.last - options.levels.first + 1) *
                                static_cast<std::int64_t>(kRatingCount) * options.trials *
                                static_cast<std::int64_t>(plans.size());
    if (fights > kMaxFights) {
        std::fprintf(stderr, "Cannot balance: %lld fights asked for, at most %lld in one run\n",
                     static_cast<long long>(fights), static_cast<long long>(kMaxFights));
        return kExitBadInput;
    }
    // The out folder is made before the fights, so that a run never ends with nowhere to write.
    std::error_code code;
    // A folder that already exists leaves code clear, so a run may write into the folder of an
    // earlier one.
    std::filesystem::create_directories(options.outDir, code);
    if (code || !std::filesystem::is_directory(options.outDir)) {
        std::fprintf(stderr, "Cannot balance: cannot create the folder %s%s\n", options.outDir.c_str(),
                     code ? (": " + code.message()).c_str() : "");
        return kExitFailure;
    }
    std::vector<FightJob> jobs = MakeJobs(options.levels, options.trials, options.seed, plans);
    // There is no use for more processes than jobs: one level with one trial is 5 fights, so
    // --jobs 16 comes down to 5.
    const int workers = std::min<int>(options.jobs, static_cast<int>(jobs.size()));
    const std::string fighters =
        options.mpi ? fmt::format("{} MPI ranks", MpiRankCount()) : fmt::format("{} workers", workers);
    std::fprintf(out, "Balance: levels %d-%d, %zu tuning%s, %zu fights on %s, seed %llu\n",
                 options.levels.first, options.levels.last, plans.size(), plans.size() == 1 ? "" : "s",
                 jobs.size(), fighters.c_str(), static_cast<unsigned long long>(options.seed));
    for (const TuningPlan& plan : plans) {
        // A plan holds levels 1 to levels.last in order, so level 10 sits at index 9 and the last
        // requested level is at the back.
        const LevelArmy& first = plan.armies.at(static_cast<std::size_t>(options.levels.first - 1));
        const LevelArmy& last = plan.armies.back();
        std::fprintf(out, "Armies of a player who never loses (%s): level %d %d vs %d, level %d %d vs %d\n",
                     plan.name.c_str(), first.level, first.allies, first.enemies, last.level, last.allies,
                     last.enemies);
    }
    std::fflush(out);

    ProgressBar bar(progress);
    bar.Show(0, static_cast<int>(jobs.size()));
    auto show = [&](int done, int total) { bar.Show(done, total); };
    // Both routes take the same jobs and report through the same callback. Worker processes are
    // given absolute paths, which hold whatever their working folder is; the MPI route is handed
    // the assets already loaded.
    std::optional<std::vector<FightResult>> results =
        options.mpi
            ? RunFightsOverMpi(jobs, *assets, show, error)
            : RunFightsInWorkers(jobs, {program, std::filesystem::absolute(configDir), *tunings, workers},
                                 show, error);
    if (!results) {
        // The leading line break steps off a bar that was left unfinished.
        std::fprintf(stderr, "\nBalance failed: %s\n", error.c_str());
        return kExitFailure;
    }
    // Read before aggregating and writing, so the reported fights per second leave that work out.
    const double seconds = bar.Elapsed();

    std::vector<BalanceTable> tables =
        Aggregate(options.levels, options.trials, options.seed, plans, *results);
    if (!WriteBalanceFiles(tables, options.outDir, error)) {
        std::fprintf(stderr, "Balance failed: %s\n", error.c_str());
        return kExitFailure;
    }
    std::fprintf(out, "%s", FormatSummary(tables).c_str());
    std::string charts = (options.outDir / ChartFileName(tables, 0)).string();
    if (tables.size() > 1)
        charts = fmt::format("{} charts ({} ...)", tables.size(), charts);
    std::fprintf(out, "%zu fights in %.1f s (%.1f fights/s); wrote %s and %s\n", jobs.size(), seconds,
                 seconds > 0 ? static_cast<double>(jobs.size()) / seconds : 0.0,
                 (options.outDir / "balance.csv").c_str(), charts.c_str());
    return kExitOk;
}

int RunBalanceCommand(const BalanceCommandLine& options, const std::filesystem::path& configDir) {
    if (options.mode == BalanceCommandLine::Mode::Worker) {
        // Results go to the standard output the worker was started with; anything else printed there
        // would break the answers, so the descriptor 1 itself goes to /dev/null.
        int results = ::dup(STDOUT_FILENO);
        int null = ::open("/dev/null", O_WRONLY);
        if (results < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
            return kExitFailure;  // not a display fault: the worker cannot answer at all
        ::close(null);
        std::string error;
        // Jobs name their tuning by its place in this list, so the arguments have to arrive in the
        // run's order.
        std::optional<std::vector<TuningFile>> tunings =
            ResolveTuningFiles(options.tunings, configDir, error);
        if (!tunings) {
            std::fprintf(stderr, "balance-worker: %s\n", error.c_str());
            return kExitBadInput;
        }
        return RunBalanceWorker(configDir, *tunings, STDIN_FILENO, results);
    }
    // The program path stays empty because the MPI route starts no worker process.
    if (options.mpi)
        return RunBalanceOverMpi(configDir, options.tunings,
                                 [&] { return RunBalance(options, configDir, {}, stdout, stderr); });
    std::error_code code;
    // On Linux this link leads to the running executable, so the workers run the same program as
    // the coordinator.
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", code);
    if (code) {
        std::fprintf(stderr, "Cannot find the program to start the workers: %s\n", code.message().c_str());
        return kExitFailure;
    }
    return RunBalance(options, configDir, self, stdout, stderr);
}

}  // namespace App
