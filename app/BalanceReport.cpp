/*
 * Turns the balance mode's plan into a numbered list of fights, and the results of those fights
 * into a CSV file, one SVG chart per tuning and a text summary. A job's index is the link between
 * the two halves: jobs are made in a fixed nesting of tuning, level, rating and trial, and the
 * aggregation finds a result's row by dividing that index. Both steps must therefore be given the
 * same levels, trials and plans. The tables they yield hold sums, from which the writers derive
 * rates, means and confidence intervals. Files are written under a temporary name and then
 * renamed.
 */
#include "app/BalanceReport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace App {

namespace {

// The event bus holds the game at 60 frames per second and the headless host steps it so.
constexpr double kFramesPerSecond = 60;
// The normal quantile of a two-sided 95 % interval.
constexpr double kWilsonZ = 1.959963984540054;

// ---- the chart's layout, in SVG user units ----------------------------------------------------------
constexpr double kWidth = 1000;
constexpr double kHeight = 560;
// These four edges frame a plot 700 units wide and 410 high. The level and win-rate mappings in
// FormatSvg are built on them, so moving an edge moves grid, lines, bands and triangles together.
constexpr double kLeft = 80;     // room for the y labels
constexpr double kRight = 780;   // the legend sits to the right of the plot
constexpr double kTop = 80;      // room for the title
constexpr double kBottom = 490;  // room for the x labels

// One colour per rating word, from "Oops!" to "Perfect": far apart in hue and in lightness.
constexpr const char* kLineColors[kRatingCount] = {"#d62728", "#ff7f0e", "#9a8a00", "#2ca02c", "#1f5fb4"};
// Lines often lie on each other (every word winning everything); drawn worst first and each narrower
// than the one below, they nest as stripes and every word stays visible.
constexpr double kLineWidths[kRatingCount] = {9, 7, 5, 3.5, 2};

// Makes text fit for SVG element content and double-quoted attributes. Each input character is
// looked at once, so the ampersand of an entity just written is not escaped a second time: "a<b"
// becomes "a&lt;b".
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A tick step of 1, 2 or 5 times a power of ten that gives at most `maxTicks` steps over `span`.
int TickStep(int span, int maxTicks) {
    // Candidates rise as 1, 2, 5, 10, 20, 50 and so on, so the first that fits is the smallest.
    // The division drops the remainder: with 15 steps allowed, a span of 31 takes step 2 (31 / 2 =
    // 15), while a span of 60 takes step 5 (30 is too many, 12 fits).
    for (int scale = 1;; scale *= 10)
        for (int step : {1, 2, 5})
            if (span / (step * scale) <= maxTicks)
                return step * scale;
}

// Writes the whole text beside the target and then renames it into place, so a failed write leaves
// an earlier file of that name as it was. The temporary name is the full name plus ".tmp", which
// keeps it in the same directory and so normally on the same file system, as a rename needs.
bool WriteFile(const std::filesystem::path& path, const std::string& text, std::string& error) {
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, and a failure there, such as a full disk, shows in the
        // stream state. The check has to come after it, and the rename after both.
        out.close();
        if (!out) {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    // The error_code overload reports a failed rename by value instead of throwing, so the caller
    // gets it through `error` like a failed write.
    std::error_code code;
    std::filesystem::rename(temporary, path, code);
    if (code) {
        error = "cannot write " + path.string() + ": " + code.message();
        return false;
    }
    return true;
}

}  // namespace

// `frames` is the sum over the row's fights: 7200 frames in 4 trials are 1800 per fight, or 30
// seconds at 60 frames per second. A row without trials gives 0 instead of dividing by zero.
double BalanceRow::MeanSeconds() const {
    return trials ? static_cast<double>(frames) / trials / kFramesPerSecond : 0;
}

// The nesting order is a contract with Aggregate, which recovers table and row from the index
// alone; changing a loop here means changing the arithmetic there. The index is the job's position
// in the list, the numbering RunFightsOverMpi demands. The tuning does not enter the fight seed,
// so the same level, rating and trial have the same seed under every tuning.
std::vector<FightJob> MakeJobs(const LevelRange& levels, int trials, std::uint64_t seed,
                               const std::vector<TuningPlan>& plans) {
    std::vector<FightJob> jobs;
    for (std::size_t tuning = 0; tuning < plans.size(); ++tuning)
        for (int level = levels.first; level <= levels.last; ++level) {
            // Armies start at level 1 whatever the range's first level is, hence level - 1. A plan
            // has to reach the last level of the range, or `at` throws.
            const LevelArmy& army = plans[tuning].armies.at(static_cast<std::size_t>(level - 1));
            for (std::size_t rating = 0; rating < kRatingCount; ++rating)
                for (int trial = 0; trial < trials; ++trial)
                    jobs.push_back({static_cast<int>(jobs.size()), static_cast<int>(tuning), level,
                                    army.allies, army.coins, static_cast<int>(rating),
                                    FightSeed(seed, level, rating, trial)});
        }
    return jobs;
}

// Accepts results in any order, since each one carries its index. `trials` must be the number the
// jobs were made with, and above zero when there are results, because it divides the index.
std::vector<BalanceTable> Aggregate(const LevelRange& levels, int trials, std::uint64_t seed,
                                    const std::vector<TuningPlan>& plans,
                                    const std::vector<FightResult>& results) {
    std::vector<BalanceTable> tables;
    for (const TuningPlan& plan : plans) {
        // This reference holds for the current pass of the loop only: the next emplace_back may
        // move the tables to new storage.
        BalanceTable& table =
            tables.emplace_back(BalanceTable{plan.name, levels, trials, seed, plan.values, {}, 0});
        // The rows are laid out in the jobs' order, level outside and rating inside, before any
        // result is counted, so a row's position can be computed. It also puts the levels in
        // rising order, which FirstLevelBelowHalf relies on.
        for (int level = levels.first; level <= levels.last; ++level)
            for (std::size_t rating = 0; rating < kRatingCount; ++rating) {
                const LevelArmy& army = plan.armies.at(static_cast<std::size_t>(level - 1));
                table.rows.push_back({level, rating, army.allies, army.enemies});
            }
    }
    const std::size_t rowsPerTable = static_cast<std::size_t>(levels.last - levels.first + 1) * kRatingCount;
    for (const FightResult& result : results) {
        // With levels 3-4 and 10 trials there are 10 rows per table. Job 177 falls in row 177 / 10
        // = 17 over all tables, which is table 17 / 10 = 1 and row 17 % 10 = 7 in it: level 4,
        // rating 2. The remainder, trial 7, is not needed.
        const std::size_t row = static_cast<std::size_t>(result.index / trials);
        BalanceTable& table = tables.at(row / rowsPerTable);
        BalanceRow& entry = table.rows.at(row % rowsPerTable);
        entry.trials += 1;
        entry.wins += result.win ? 1 : 0;
        entry.unfinished += result.finished ? 0 : 1;
        entry.frames += result.frames;
        entry.purse += result.purse;
        entry.enemies = result.enemies;  // what the game set up (the plan's count, unless the game differs)
        // Counts fights with problems, not the problems themselves: a fight that reports three
        // adds one.
        table.problems += result.problems > 0 ? 1 : 0;
    }
    return tables;
}

// The Wilson score interval stays useful for few fights and for rates at the ends, where the plain
// normal interval shrinks to nothing: 10 wins of 10 give about 0.72 to 1. Without trials nothing
// is known, so the interval is the whole range from 0 to 1.
std::pair<double, double> WilsonInterval(int wins, int trials) {
    if (trials <= 0)
        return {0, 1};
    const double n = trials;
    const double p = wins / n;
    const double z2 = kWilsonZ * kWilsonZ;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = kWilsonZ / (1 + z2 / n) * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    // At 0 or all wins one bound lies exactly on 0 or 1, and rounding could push it just outside;
    // the clamp keeps both bounds valid rates.
    return {std::max(0.0, centre - half), std::min(1.0, centre + half)};
}

// Compares in whole numbers, so exactly half, 5 of 10, does not count as below, nor does a row
// without trials (0 < 0). The first such row decides, even if the word wins more again at a higher
// level. 0 means no level was found and cannot be mistaken for one, as levels start at 1.
int FirstLevelBelowHalf(const BalanceTable& table, std::size_t rating) {
    for (const BalanceRow& row : table.rows)
        if (row.rating == rating && 2 * row.wins < row.trials)
            return row.level;
    return 0;
}

// The arguments of the row format must stay in the order of the header's columns. The rates are
// fractions from 0 to 1 here, not percentages as in the summary.
std::string FormatCsv(const std::vector<BalanceTable>& tables) {
    std::string csv =
        "tuning,level,rating,trials,win_rate,win_low,win_high,mean_fight_seconds,mean_purse,allies,enemies\n";
    for (const BalanceTable& table : tables)
        for (const BalanceRow& row : table.rows) {
            auto [low, high] = WilsonInterval(row.wins, row.trials);
            csv += fmt::format("{},{},{},{},{:.4f},{:.4f},{:.4f},{:.2f},{:.1f},{},{}\n", table.tuning,
                               row.level, RatingWord(row.rating), row.trials, row.WinRate(), low, high,
                               row.MeanSeconds(), row.MeanPurse(), row.allies, row.enemies);
        }
    return csv;
}

// SVG paints later elements over earlier ones, so the order of the appends is the order of the
// layers: background, grid and axes, bands, lines, triangles, legend.
std::string FormatSvg(const BalanceTable& table) {
    const LevelRange& levels = table.levels;
    const int span = levels.last - levels.first;
    auto x = [&](int level) {
        // A single level sits in the middle of the plot, which also avoids dividing by a zero
        // span. Otherwise levels spread evenly from edge to edge: in 1-11, level 3 lies at 80 +
        // 700 x 2 / 10 = 220.
        if (span == 0)
            return (kLeft + kRight) / 2;
        return kLeft + (kRight - kLeft) * (level - levels.first) / span;
    };
    // SVG's y grows downwards, so a higher rate gets a smaller y: 0 lies at 490, a half at 285 and
    // 1 at 80.
    auto y = [&](double winRate) { return kBottom - (kBottom - kTop) * winRate; };

    std::string svg = fmt::format(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"{0}\" height=\"{1}\" viewBox=\"0 0 {0} {1}\" "
        "font-family=\"DejaVu Sans, Verdana, sans-serif\" font-size=\"14\">\n"
        "<rect width=\"{0}\" height=\"{1}\" fill=\"#ffffff\"/>\n",
        kWidth, kHeight);
    const ArmyBattle::EconomyTuning& v = table.values;
    svg += fmt::format(
        "<text x=\"{}\" y=\"32\" font-size=\"20\" font-weight=\"bold\">Win rate by level and rating: "
        "{}</text>\n",
        kLeft, Escape(table.tuning));
    svg += fmt::format(
        "<text x=\"{}\" y=\"56\" fill=\"#444444\">StartGold {}, KillGold {}, StartNumberAlly {}, "
        "StartNumberEnemy {}, EnemyEachLevel {}; {} fights per point, seed {}</text>\n",
        kLeft, v.StartGold, v.KillGold, v.StartNumberAlly, v.StartNumberEnemy, v.EnemyEachLevel, table.trials,
        table.seed);

    // Grid and y axis: every 10 %, labelled every 20 %, with the 50 % line stronger.
    for (int percent = 0; percent <= 100; percent += 10) {
        double py = y(percent / 100.0);
        const char* stroke = percent == 50 ? "#888888" : "#e4e4e4";
        svg += fmt::format("<line x1=\"{}\" y1=\"{:.1f}\" x2=\"{}\" y2=\"{:.1f}\" stroke=\"{}\"{}/>\n", kLeft,
                           py, kRight, py, stroke, percent == 50 ? " stroke-dasharray=\"6 4\"" : "");
        // 50 is not a multiple of 20, so the stronger line needs its own test to get a label.
        if (percent % 20 == 0 || percent == 50)
            svg += fmt::format("<text x=\"{}\" y=\"{:.1f}\" text-anchor=\"end\">{}%</text>\n", kLeft - 8,
                               py + 5, percent);
    }
    // x axis: ticks at a round step, always the first and last level.
    const int step = TickStep(std::max(span, 1), 15);
    std::vector<int> ticks{levels.first};
    // Starts at the first multiple of the step above the first level and skips ticks whose labels
    // would crowd the one before. For levels 4-40 the step is 5; level 5 lies about 19 units from
    // level 4 and is left out, so 10 comes next.
    for (int level = (levels.first / step + 1) * step; level < levels.last; level += step)
        if (x(level) - x(ticks.back()) >= 24)
            ticks.push_back(level);
    if (levels.last != levels.first) {
        // The last level takes the place of a tick too close to it: for 1-61 with step 5, level 60
        // is under 12 units away and gives way to 61. The size test keeps the first level from
        // being removed.
        if (x(levels.last) - x(ticks.back()) < 24 && ticks.size() > 1)
            ticks.pop_back();
        ticks.push_back(levels.last);
    }
    for (int level : ticks) {
        double px = x(level);
        svg += fmt::format("<line x1=\"{0:.1f}\" y1=\"{1}\" x2=\"{0:.1f}\" y2=\"{2}\" stroke=\"#333333\"/>\n",
                           px, kBottom, kBottom + 6);
        svg += fmt::format("<text x=\"{:.1f}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n", px, kBottom + 24,
                           level);
    }
    svg += fmt::format("<line x1=\"{0}\" y1=\"{1}\" x2=\"{0}\" y2=\"{2}\" stroke=\"#333333\"/>\n", kLeft,
                       kTop, kBottom);
    svg += fmt::format("<line x1=\"{0}\" y1=\"{1}\" x2=\"{2}\" y2=\"{1}\" stroke=\"#333333\"/>\n", kLeft,
                       kBottom, kRight);
    svg += fmt::format("<text x=\"{:.1f}\" y=\"{}\" text-anchor=\"middle\">Level</text>\n",
                       (kLeft + kRight) / 2, kBottom + 50);
    svg += fmt::format(
        "<text transform=\"translate(22 {:.1f}) rotate(-90)\" text-anchor=\"middle\">Win rate</text>\n",
        (kTop + kBottom) / 2);

    // Each word's 95 % band first, so that no band hides a line.
    for (std::size_t rating = 0; rating < kRatingCount; ++rating) {
        // The polygon's outline runs along the upper bounds from left to right and back along the
        // lower ones, which is why each lower point is put in front of the earlier ones.
        std::string upper, lower;
        for (const BalanceRow& row : table.rows) {
            if (row.rating != rating)
                continue;
            auto [low, high] = WilsonInterval(row.wins, row.trials);
            upper += fmt::format("{:.1f},{:.1f} ", x(row.level), y(high));
            lower = fmt::format(" {:.1f},{:.1f}", x(row.level), y(low)) + lower;
        }
        // `upper` ends with a space and `lower` starts with one, so the latter is dropped. The
        // test for empty is needed because substr(1) throws on an empty string.
        svg += fmt::format("<polygon points=\"{}{}\" fill=\"{}\" fill-opacity=\"0.1\" stroke=\"none\"/>\n",
                           upper, lower.empty() ? "" : lower.substr(1), kLineColors[rating]);
    }
    // One line per word, worst first so that the best is drawn on top; dots mark the measured levels.
    for (std::size_t rating = 0; rating < kRatingCount; ++rating) {
        std::string points;
        std::string dots;
        for (const BalanceRow& row : table.rows) {
            if (row.rating != rating)
                continue;
            double px = x(row.level), py = y(row.WinRate());
            points += fmt::format("{}{:.1f},{:.1f}", points.empty() ? "" : " ", px, py);
            // The radius is half the line's width plus 1.5, so a dot stands out from its own line
            // by the same margin at every width: 6 for the widest, 2.5 for the narrowest.
            dots += fmt::format("<circle cx=\"{:.1f}\" cy=\"{:.1f}\" r=\"{:.1f}\" stroke=\"none\"/>", px, py,
                                kLineWidths[rating] / 2 + 1.5);
        }
        // The group sets colour and width once for line and dots; the polyline then turns the fill
        // off and the dots the stroke.
        svg += fmt::format("<g stroke=\"{0}\" fill=\"{0}\" stroke-width=\"{1}\"><title>{2}</title>\n",
                           kLineColors[rating], kLineWidths[rating], Escape(RatingWord(rating)));
        svg += fmt::format(
            "<polyline points=\"{}\" fill=\"none\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n",
            points);
        svg += dots + "\n</g>\n";
    }
    // Where each word first wins less than half: a triangle on the 50 % line pointing down at that level;
    // words that fall at the same level stack their triangles downwards.
    std::vector<int> fallLevels;
    for (std::size_t rating = 0; rating < kRatingCount; ++rating) {
        const int level = FirstLevelBelowHalf(table, rating);
        if (!level)
            continue;
        // Counts the words already marked at this level. Each one moves the tip down by 16, a
        // little more than the triangle's height of 14: the tips lie at 285, 301, 317 and so on.
        const double stacked = static_cast<double>(std::count(fallLevels.begin(), fallLevels.end(), level));
        fallLevels.push_back(level);
        svg += fmt::format(
            "<path d=\"M{0:.1f},{1:.1f} l-7,-14 h14 z\" fill=\"{2}\" stroke=\"#ffffff\" stroke-width=\"1.5\">"
            "<title>{3}: below 50% from level {4}</title></path>\n",
            x(level), y(0.5) + 16 * stacked, kLineColors[rating], Escape(RatingWord(rating)), level);
    }

    // The legend, best word on top, as the lines usually stack, each with the level it falls below half.
    const double legendX = kRight + 30;
    svg += fmt::format(
        "<text x=\"{}\" y=\"{}\" font-weight=\"bold\">Rating</text>"
        "<text x=\"{}\" y=\"{}\" font-size=\"12\" fill=\"#444444\">below 50% from</text>\n",
        legendX, kTop + 4, legendX + 80, kTop + 4);
    for (std::size_t i = 0; i < kRatingCount; ++i) {
        std::size_t rating = kRatingCount - 1 - i;
        // Legend rows are 26 units apart, from 110 for the best word to 214 for the worst; the
        // notes below start at 80 + 30 + 26 x 5 + 4 = 244, clear of the last row.
        double ly = kTop + 30 + 26 * static_cast<double>(i);
        const int level = FirstLevelBelowHalf(table, rating);
        svg += fmt::format(
            "<line x1=\"{0}\" y1=\"{1:.1f}\" x2=\"{2}\" y2=\"{1:.1f}\" stroke=\"{3}\" stroke-width=\"{4}\" "
            "stroke-linecap=\"round\"/><text x=\"{5}\" y=\"{6:.1f}\">{7}</text>"
            "<text x=\"{8}\" y=\"{6:.1f}\" text-anchor=\"end\">{9}</text>\n",
            legendX, ly, legendX + 28, kLineColors[rating], kLineWidths[rating], legendX + 42, ly + 5,
            Escape(RatingWord(rating)), kWidth - 16, level ? fmt::format("level {}", level) : "never");
    }
    svg += fmt::format(
        "<text x=\"{0}\" y=\"{1:.1f}\" font-size=\"12\" fill=\"#444444\">Lines that meet nest:</text>\n"
        "<text x=\"{0}\" y=\"{2:.1f}\" font-size=\"12\" fill=\"#444444\">the wider lies below.</text>\n"
        "<text x=\"{0}\" y=\"{3:.1f}\" font-size=\"12\" fill=\"#444444\">Shade: 95% interval.</text>\n"
        "<text x=\"{0}\" y=\"{4:.1f}\" font-size=\"12\" fill=\"#444444\">Triangles: first level</text>\n"
        "<text x=\"{0}\" y=\"{5:.1f}\" font-size=\"12\" fill=\"#444444\">below 50%.</text>\n",
        legendX, kTop + 30 + 26 * kRatingCount + 4, kTop + 30 + 26 * kRatingCount + 20,
        kTop + 30 + 26 * kRatingCount + 44, kTop + 30 + 26 * kRatingCount + 68,
        kTop + 30 + 26 * kRatingCount + 84);
    svg += "</svg>\n";
    return svg;
}

// Each word's percentage pools the fights of all levels, wins over fights, and words are listed
// best first as in the legend. The tuning is named when there are several tables, and the lines on
// unfinished or problem fights appear when there are any.
std::string FormatSummary(const std::vector<BalanceTable>& tables) {
    std::string text;
    for (const BalanceTable& table : tables) {
        text += fmt::format("Win rate over levels {}-{} ({} fights per level and rating){}:\n",
                            table.levels.first, table.levels.last, table.trials,
                            tables.size() > 1 ? ", tuning " + table.tuning : std::string());
        for (std::size_t i = 0; i < kRatingCount; ++i) {
            std::size_t rating = kRatingCount - 1 - i;
            std::int64_t wins = 0, fights = 0;
            for (const BalanceRow& row : table.rows)
                if (row.rating == rating) {
                    wins += row.wins;
                    fights += row.trials;
                }
            const int firstBelowHalf = FirstLevelBelowHalf(table, rating);
            std::string below = firstBelowHalf
                                    ? fmt::format("wins less than half from level {}", firstBelowHalf)
                                    : "wins at least half at every level";
            text += fmt::format(
                "  {:<8} {:5.1f}%  {}\n", RatingWord(rating),
                fights ? 100.0 * static_cast<double>(wins) / static_cast<double>(fights) : 0.0, below);
        }
        int unfinished = 0;
        for (const BalanceRow& row : table.rows)
            unfinished += row.unfinished;
        if (unfinished)
            text += fmt::format("  {} fights had no winner after {} s of game time (counted as lost)\n",
                                unfinished, kMaxFightFrames / static_cast<int>(kFramesPerSecond));
        if (table.problems)
            text += fmt::format(
                "  {} fights logged an error or showed another rating word than the one asked for\n",
                table.problems);
    }
    return text;
}

// With several tables the tuning's name is what tells the charts apart, so the names must differ
// or a later chart replaces an earlier one.
std::string ChartFileName(const std::vector<BalanceTable>& tables, std::size_t i) {
    return tables.size() == 1 ? "balance.svg" : "balance-" + tables.at(i).tuning + ".svg";
}

// Stops at the first failure with `error` set; files finished before it stay in place. An output
// directory that already exists is not an error.
bool WriteBalanceFiles(const std::vector<BalanceTable>& tables, const std::filesystem::path& outDir,
                       std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(outDir, code);
    if (code) {
        error = "cannot create " + outDir.string() + ": " + code.message();
        return false;
    }
    if (!WriteFile(outDir / "balance.csv", FormatCsv(tables), error))
        return false;
    for (std::size_t i = 0; i < tables.size(); ++i)
        if (!WriteFile(outDir / ChartFileName(tables, i), FormatSvg(tables[i]), error))
            return false;
    return true;
}

}  // namespace App
