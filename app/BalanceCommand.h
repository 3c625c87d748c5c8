#pragma once
// The balance mode of the armybattle program:
//
//   armybattle balance [--levels A-B] [--trials N] [--jobs J] [--config DIR] [--out DIR] [--seed S]
//                      [--tuning FILE_OR_FOLDER...] [--mpi]
//
// fights, for every tuning (the configuration folder's game_tuning.json unless --tuning names files
// or folders of them), every displayed level from A to B and every rating word, N seeded headless
// fights with the army the never-losing bot would own there (BalanceModel.h), spread over J worker
// processes (BalanceWorkers.h) or, with --mpi under mpirun, over the MPI ranks (BalanceMpi.h), and
// writes balance.csv and one chart per tuning into the out folder (BalanceReport.h). A progress bar
// goes to standard error, a short summary to standard output. The same seed gives the same files
// whatever J or the number of ranks is. The hidden `balance-worker` subcommand is the worker side.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/BalanceModel.h"

namespace CLI {
class App;
}

namespace App {

struct BalanceCommandLine {
    enum class Mode { None, Balance, Worker };
    Mode mode = Mode::None;  // set by the parse: which subcommand was given
    LevelRange levels{1, 30};
    int trials = 20;
    int jobs = 1;                     // the default is the number of cores (set when the subcommand is added)
    std::filesystem::path configDir;  // empty: the program's usual configuration folder
    std::filesystem::path outDir = ".";
    std::uint64_t seed = 1;
    std::vector<std::filesystem::path> tunings;  // files or folders; empty: the configuration's own
    bool mpi = false;                            // fight on the MPI ranks instead of forked workers
};

/// Adds the `balance` and the hidden `balance-worker` subcommands to `cli`; a successful parse fills
/// `options` (which must outlive the parse) and sets its mode.
void AddBalanceCommands(CLI::App& cli, BalanceCommandLine& options);

/// Runs the balance mode with workers started from `program` (or, with options.mpi, on the MPI ranks:
/// call it on rank 0 inside RunBalanceOverMpi): plans, fights, writes the files, prints the summary to
/// `out` and the progress to `progress`. Returns the exit code: 0; 1 when a fight or a file failed; 2
/// when the configuration cannot be used or the run would hold more than ten million fights.
int RunBalance(const BalanceCommandLine& options, const std::filesystem::path& configDir,
               const std::filesystem::path& program, std::FILE* out, std::FILE* progress);

/// Runs the mode the command line chose (balance, or the worker on standard input and output), with
/// the resolved configuration folder. Returns the process exit code.
int RunBalanceCommand(const BalanceCommandLine& options, const std::filesystem::path& configDir);

}  // namespace App
