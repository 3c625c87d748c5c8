#pragma once
// The balance mode over MPI ranks, for runs larger than one machine:
//
//   mpirun -np N armybattle balance --mpi [the balance options]
//
// starts N copies of the program. Rank 0 runs the balance mode as on one machine (plans, writes the
// same files and summary) but hands its fights to the ranks instead of to forked workers: every rank
// holds at most two jobs at a time and gets the next one when it answers, so a rank with short fights
// asks more often and none idles while work is left. Rank 0 fights too, on a thread of its own, while
// its main thread does all the messaging. Jobs and results travel as the forked workers' protocol
// lines (BalanceFight.h), so both modes fight the same jobs the same way and the files of a seed are
// the same bytes at every N.
//
// A rank that cannot read its assets answers its first job with the reason; rank 0 then reports it and
// ends the whole run. A rank that dies ends the run through mpirun, which stops every other rank; rank 0
// says so on standard error before it goes.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/BalanceFight.h"
#include "app/BalanceWorkers.h"

namespace App {

/// Runs the balance mode as one rank of an MPI run: initialises MPI, runs `balance` (the balance mode,
/// which calls RunFightsOverMpi for its fights) on rank 0 and the fighting loop on every other rank
/// with `configDir`'s services configuration and the `tunings` given, then ends the run. Returns the
/// rank's exit code: `balance`'s on rank 0; 0 on the others, which tell rank 0 whatever went wrong.
int RunBalanceOverMpi(const std::filesystem::path& configDir,
                      const std::vector<std::filesystem::path>& tunings, const std::function<int()>& balance);

/// The number of ranks of the run (call on rank 0, inside RunBalanceOverMpi's `balance`).
int MpiRankCount();

/// Rank 0: fights `jobs` (indices 0 to jobs.size() - 1) on every rank, itself included, and returns the
/// results by index. None, with `error` naming the rank and the reason, when a rank cannot fight; the
/// run is then ended once `balance` has returned.
std::optional<std::vector<FightResult>> RunFightsOverMpi(const std::vector<FightJob>& jobs,
                                                         const FightAssets& assets,
                                                         const FightProgress& progress, std::string& error);

}  // namespace App
