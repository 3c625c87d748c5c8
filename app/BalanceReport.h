#pragma once
// The balance run's table (one row per level and rating word), its two files and its summary.
//
// balance.csv, one row per level and rating word, levels ascending, words from "Oops!" to "Perfect":
//   level,rating,trials,win_rate,mean_fight_seconds,mean_purse,allies,enemies
// level is the displayed (one-based) level; win_rate a fraction from 0 to 1; mean_fight_seconds the
// game time from the release of the armies to game over; mean_purse the kill rewards in the purse at
// game over, before the rewarded tripling; allies and enemies the armies that fought.
// balance.svg: win rate (per cent) against level, one line per rating word, with axes, a 50 % line and
// a legend; the title names the economy's tuning. Both are made only of integer sums of the fights, in
// a fixed order, so the same fights give the same bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/BalanceFight.h"
#include "app/BalanceModel.h"

namespace App {

struct BalanceRow {
    int level = 1;
    std::size_t rating = 0;
    int allies = 0;
    int enemies = 0;
    int trials = 0;
    int wins = 0;
    int unfinished = 0;
    std::int64_t frames = 0;  // summed over the trials
    std::int64_t purse = 0;   // summed over the trials

    double WinRate() const { return trials ? static_cast<double>(wins) / trials : 0; }
    double MeanSeconds() const;
    double MeanPurse() const { return trials ? static_cast<double>(purse) / trials : 0; }
};

struct BalanceTable {
    LevelRange levels;
    int trials = 0;
    std::uint64_t seed = 0;
    ArmyBattle::EconomyTuning values;
    std::vector<BalanceRow> rows;  // level-major, rating-minor
    int problems = 0;              // fights that logged an error or showed the wrong rating word
};

/// The job of every fight of a run, indexed level-major, then rating, then trial. `armies` holds the
/// planned armies from level 1 on (PlanArmies).
std::vector<FightJob> MakeJobs(const LevelRange& levels, int trials, std::uint64_t seed,
                               const std::vector<LevelArmy>& armies);

/// Sums the results (by job index, as MakeJobs numbered them) into the table's rows.
BalanceTable Aggregate(const LevelRange& levels, int trials, std::uint64_t seed,
                       const ArmyBattle::EconomyTuning& values, const std::vector<LevelArmy>& armies,
                       const std::vector<FightResult>& results);

std::string FormatCsv(const BalanceTable& table);
std::string FormatSvg(const BalanceTable& table);
/// A few lines for standard output: per rating word its mean win rate and the first level it wins
/// less than half of its fights, then any unfinished or troubled fights.
std::string FormatSummary(const BalanceTable& table);

/// Writes balance.csv and balance.svg into `outDir` (created if needed), each through a temporary file
/// renamed into place. False with `error` set when a file cannot be written.
bool WriteBalanceFiles(const BalanceTable& table, const std::filesystem::path& outDir, std::string& error);

}  // namespace App
