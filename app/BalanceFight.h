#pragma once
// One balance fight, and the worker that fights them for the balance mode.
//
// A fight builds the whole game scene in a fresh headless world (development-host role with its mocks,
// an in-memory preference store, the record given by the job in the data pool, the generator seeded
// with the job's seed), freezes the strength meter at the job's band midpoint, presses fight through
// the game controller and steps frames until game over or kMaxFightFrames.
//
// The worker (`armybattle balance-worker --config DIR --tuning FILE...`, started by the balance mode)
// reads one job per line on standard input and answers one result per line, in the same order, on the
// standard output it was started with; anything else the program prints there goes to /dev/null
// instead. Its console log is off. It ends at the end of its input.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/GameTuning.h"
#include "services/ServicesConfig.h"

namespace App {

/// Five minutes of game time at 60 frames per second; a fight still going then counts as unfinished.
inline constexpr int kMaxFightFrames = 60 * 300;

struct FightJob {
    int index = 0;   // the fight's place in the run's fixed order
    int tuning = 0;  // which of the run's tunings (its place in the run's list)
    int level = 1;   // displayed (one-based) level
    int allies = 0;
    int coins = 0;
    int rating = 0;  // rating index 0 ("Oops!") to 4 ("Perfect")
    std::uint64_t seed = 0;
};

struct FightResult {
    int index = 0;
    bool win = false;
    bool finished = false;  // false: no army was empty after kMaxFightFrames
    int frames = 0;         // from the release of the armies to game over (or to the bound)
    int purse = 0;          // kill rewards in the purse at game over, before any tripling
    int enemies = 0;        // the enemy army the game set up
    int problems = 0;       // errors and exceptions logged during the fight, and a wrong rating word
};

/// Fights one job. `tuning` (the job's) and `services` are the configuration assets (read once per
/// worker).
FightResult RunBalanceFight(const FightJob& job, const ArmyBattle::GameTuning& tuning,
                            const Qarn::ServicesConfig& services);

/// One tuning asset of a run: its file and the name the table and the chart give it (the file's stem).
struct TuningFile {
    std::string name;
    std::filesystem::path path;  // absolute
};

/// The run's tunings from the command line: each given file, and every .json file of each given folder
/// (by name); with none given, `configDir`'s game_tuning.json. None, with `error` set, when an entry is
/// missing, a folder holds no tuning, or two tunings share a name or a name holds more than letters,
/// digits, '.', '_' and '-' (the name goes into a CSV cell and a file name).
std::optional<std::vector<TuningFile>> ResolveTuningFiles(const std::vector<std::filesystem::path>& given,
                                                          const std::filesystem::path& configDir,
                                                          std::string& error);

/// What every fighter of a run holds: the run's tunings, in the run's order, and the services
/// configuration.
struct FightAssets {
    std::vector<ArmyBattle::GameTuning> tunings;
    Qarn::ServicesConfig services;
};

/// Reads `configDir`'s services configuration and every tuning file. None, with `error` naming the file
/// and what is wrong with it, when one cannot be used.
std::optional<FightAssets> LoadFightAssets(const std::filesystem::path& configDir,
                                           const std::vector<TuningFile>& tunings, std::string& error);

/// Fights `job` with its tuning of `assets`; a job whose tuning `assets` lacks is none.
std::optional<FightResult> RunBalanceFight(const FightJob& job, const FightAssets& assets);

/// The protocol's lines, without the line break. Parse returns none for a malformed line.
std::string FormatJob(const FightJob& job);
std::optional<FightJob> ParseJob(std::string_view line);
std::string FormatResult(const FightResult& result);
std::optional<FightResult> ParseResult(std::string_view line);

/// The worker's main loop over file descriptors `in` and `out`. Returns the process exit code: 0 at the
/// end of the input, 2 when the configuration cannot be read, 3 on a malformed job (or one naming a
/// tuning it was not given) or a broken pipe.
int RunBalanceWorker(const std::filesystem::path& configDir, const std::vector<TuningFile>& tunings, int in,
                     int out);

}  // namespace App
