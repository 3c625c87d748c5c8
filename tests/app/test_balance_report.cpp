// The balance report from hand-made fight results: the confidence band, the level each word falls
// below half, the chart's marks and legend, and the protocol's job line with its tuning.

#include <gtest/gtest.h>

#include <sstream>

#include "app/BalanceFight.h"
#include "app/BalanceReport.h"

namespace {

TEST(BalanceReportTest, TheWilsonIntervalMatchesItsKnownValuesAndStaysInsideZeroToOne) {
    struct Case {
        int wins, trials;
        double low, high;
    };
    // Reference values of the 95 % Wilson score interval.
    const Case cases[] = {{0, 10, 0.0, 0.2775},    {5, 10, 0.2366, 0.7634},  {10, 10, 0.7225, 1.0},
                          {1, 20, 0.0089, 0.2361}, {15, 20, 0.5313, 0.8881}, {0, 0, 0.0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wins) + "/" + std::to_string(c.trials));
        auto [low, high] = App::WilsonInterval(c.wins, c.trials);
        EXPECT_NEAR(low, c.low, 5e-5);
        EXPECT_NEAR(high, c.high, 5e-5);
    }
}

// Levels 1-4 of one tuning with 4 trials a point: "Oops!" wins 4, 2, 1, 3 (below half first at level
// 3: two of four is not below half), every other word wins everything.
App::BalanceTable FallingTable() {
    const std::vector<int> oopsWins = {4, 2, 1, 3};
    std::vector<App::TuningPlan> plans = {{"candidate", {50, 10, 10, 6, 2}, {}}};
    for (int level = 1; level <= 4; ++level)
        plans[0].armies.push_back({level, 10 + level, 0, 6 + 2 * (level - 1)});
    std::vector<App::FightJob> jobs = App::MakeJobs({1, 4}, 4, 7, plans);
    std::vector<App::FightResult> results;
    for (const App::FightJob& job : jobs) {
        const int trial = job.index % 4;
        const bool win = job.rating != 0 || trial < oopsWins[static_cast<std::size_t>(job.level - 1)];
        results.push_back({job.index, win, true, 60, win ? 60 : 0, 6, 0});
    }
    return App::Aggregate({1, 4}, 4, 7, plans, results).at(0);
}

TEST(BalanceReportTest, EachWordIsMarkedAtTheFirstLevelItWinsLessThanHalf) {
    const App::BalanceTable table = FallingTable();
    EXPECT_EQ(App::FirstLevelBelowHalf(table, 0), 3);
    for (std::size_t rating = 1; rating < App::kRatingCount; ++rating)
        EXPECT_EQ(App::FirstLevelBelowHalf(table, rating), 0) << rating;

    const std::string svg = App::FormatSvg(table);
    EXPECT_NE(svg.find("<title>Oops!: below 50% from level 3</title>"), std::string::npos);
    EXPECT_EQ(svg.find("Good: below 50%"), std::string::npos);
    EXPECT_NE(svg.find(">level 3</text>"), std::string::npos);  // the legend's entry for "Oops!"
    std::size_t nevers = 0;
    for (std::size_t at = svg.find(">never</text>"); at != std::string::npos;
         at = svg.find(">never</text>", at + 1))
        ++nevers;
    EXPECT_EQ(nevers, 4u);
    EXPECT_NE(svg.find("rating: candidate</text>"), std::string::npos);

    const std::string summary = App::FormatSummary({table});
    EXPECT_NE(summary.find("Oops!     62.5%  wins less than half from level 3"), std::string::npos)
        << summary;
}

TEST(BalanceReportTest, TheBandOfEachWordFollowsItsIntervalAtEveryLevel) {
    const std::string svg = App::FormatSvg(FallingTable());
    // "Oops!" is the first band drawn: its upper edge from level 1 to 4, then its lower edge back.
    const std::size_t start = svg.find("<polygon points=\"");
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = svg.find('"', start + 17);
    std::vector<double> ys;
    std::istringstream points(svg.substr(start + 17, end - start - 17));
    for (std::string point; points >> point;)
        ys.push_back(std::stod(point.substr(point.find(',') + 1)));
    ASSERT_EQ(ys.size(), 8u);
    // The plot maps a win rate w to y = 490 - 410 w.
    const int oopsWins[] = {4, 2, 1, 3};
    for (int level = 0; level < 4; ++level) {
        auto [low, high] = App::WilsonInterval(oopsWins[level], 4);
        EXPECT_NEAR(ys[static_cast<std::size_t>(level)], 490 - 410 * high, 0.06) << level;
        EXPECT_NEAR(ys[static_cast<std::size_t>(7 - level)], 490 - 410 * low, 0.06) << level;
    }
}

TEST(BalanceReportTest, AJobLineCarriesItsTuningAndMalformedLinesAreRefused) {
    App::FightJob job{
        .index = 12, .tuning = 3, .level = 40, .allies = 77, .coins = 9, .rating = 4, .seed = 1ull << 63};
    std::optional<App::FightJob> back = App::ParseJob(App::FormatJob(job));
    ASSERT_TRUE(back);
    EXPECT_EQ(App::FormatJob(*back), App::FormatJob(job));
    EXPECT_EQ(back->tuning, 3);
    for (const char* line : {"J 1 0 2 3 4 1", "J 1 0 2 3 4 5 6", "J 1 0 0 3 4 1 6", "J 1 x 2 3 4 1 6",
                             "J 1 0 2 3 4 1 6 ", "R 1 0 2 3 4 1 6"})
        EXPECT_FALSE(App::ParseJob(line)) << line;
}

}  // namespace
