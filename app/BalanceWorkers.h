#pragma once
// Spreads balance fights over worker processes: each worker is the program itself started again as
// `balance-worker` (fork and exec, so every worker has its own process-wide registries, data pool and
// generator), fed jobs over a pipe and answering over another. Jobs go out dearest first (DearestFirst)
// and at most two at a time per worker, so no worker idles while another still has a queue; the
// results come back indexed by the job, so the order of the answers never shows in what is returned.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/BalanceFight.h"

namespace App {

struct WorkerPoolOptions {
    std::filesystem::path program;    // the armybattle program to start as a worker
    std::filesystem::path configDir;  // passed to every worker as --config
    std::vector<TuningFile> tunings;  // passed to every worker as --tuning, in the run's order
    int workers = 1;                  // at most this many processes (never more than there are jobs)
};

/// Called after every finished fight with the count done and the total.
using FightProgress = std::function<void(int done, int total)>;

/// The indices of `jobs` in the order they are handed out: the most soldiers first, then the highest
/// level (a fight's length grows with its armies), so that the long fights start while every fighter is
/// free and the short ones fill the end; ties keep the run's order.
std::vector<int> DearestFirst(const std::vector<FightJob>& jobs);

/// Fights `jobs` (their indices must be 0 to jobs.size() - 1) and returns the results by index. None,
/// with `error` naming the worker's last job, when a worker cannot start, stops early, answers out of
/// turn or exits with a failure; the other workers are then stopped and waited for.
std::optional<std::vector<FightResult>> RunFightsInWorkers(const std::vector<FightJob>& jobs,
                                                           const WorkerPoolOptions& options,
                                                           const FightProgress& progress, std::string& error);

}  // namespace App
