#pragma once
// The balance run's tables (one per tuning, one row per level and rating word), its files and its
// summary.
//
// balance.csv, one row per tuning, level and rating word: tunings in the run's order, levels
// ascending, words from "Oops!" to "Perfect":
//   tuning,level,rating,trials,win_rate,win_low,win_high,mean_fight_seconds,mean_purse,allies,enemies
// tuning is the tuning file's name without .json; level the displayed (one-based) level; win_rate a
// fraction from 0 to 1 and win_low to win_high its 95 % Wilson interval; mean_fight_seconds the game
// time from the release of the armies to game over; mean_purse the kill rewards in the purse at game
// over, before the rewarded tripling; allies and enemies the armies that fought.
// One chart per tuning (balance.svg, or balance-NAME.svg for each of several tunings): win rate (per
// cent) against level, one line per rating word over its shaded Wilson band, with axes, a 50 % line, a
// mark where each word first wins less than half, and a legend naming that level; the title names the
// tuning and its economy. All files are made only of integer sums of the fights, in a fixed order, so
// the same fights give the same bytes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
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
    std::string tuning;  // the tuning's name
    LevelRange levels;
    int trials = 0;
    std::uint64_t seed = 0;
    ArmyBattle::EconomyTuning values;
    std::vector<BalanceRow> rows;  // level-major, rating-minor
    int problems = 0;              // fights that logged an error or showed the wrong rating word
};

/// One tuning of a run: its name, its economy and the armies planned from level 1 on (PlanArmies).
struct TuningPlan {
    std::string name;
    ArmyBattle::EconomyTuning values;
    std::vector<LevelArmy> armies;
};

/// The job of every fight of a run, indexed tuning-major, then level, rating and trial. Every tuning
/// fights with the same seeds, so that candidates differ by their values only.
std::vector<FightJob> MakeJobs(const LevelRange& levels, int trials, std::uint64_t seed,
                               const std::vector<TuningPlan>& plans);

/// Sums the results (by job index, as MakeJobs numbered them) into one table per tuning.
std::vector<BalanceTable> Aggregate(const LevelRange& levels, int trials, std::uint64_t seed,
                                    const std::vector<TuningPlan>& plans,
                                    const std::vector<FightResult>& results);

/// The 95 % Wilson score interval of `wins` out of `trials` (0 to 1 for no trials).
std::pair<double, double> WilsonInterval(int wins, int trials);
/// The first level of `table` at which `rating` wins less than half of its fights; 0 when none.
int FirstLevelBelowHalf(const BalanceTable& table, std::size_t rating);

std::string FormatCsv(const std::vector<BalanceTable>& tables);
std::string FormatSvg(const BalanceTable& table);
/// A few lines for standard output, per tuning: per rating word its mean win rate and the first level
/// it wins less than half of its fights, then any unfinished or troubled fights.
std::string FormatSummary(const std::vector<BalanceTable>& tables);

/// The chart's file name of tables[i]: balance.svg for a run of one tuning, else balance-NAME.svg.
std::string ChartFileName(const std::vector<BalanceTable>& tables, std::size_t i);

/// Writes balance.csv and the charts into `outDir` (created if needed), each through a temporary file
/// renamed into place. False with `error` set when a file cannot be written.
bool WriteBalanceFiles(const std::vector<BalanceTable>& tables, const std::filesystem::path& outDir,
                       std::string& error);

}  // namespace App
