// Balance runs on worker processes: a fight rates the meter as asked, the same seed gives the same
// files whatever the number of workers, the files say what the fights did, a sweep fights the same
// grid for every tuning, and a worker that cannot start or a tuning that cannot be used fails the run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/BalanceCommand.h"
#include "app/BalanceFight.h"
#include "app/BalanceReport.h"
#include "app/BalanceWorkers.h"
#include "game/GameTuning.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "services/ServicesConfig.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;

// Splits one CSV line at its commas, with no handling of quotes. An empty last cell is lost, since
// getline has nothing left to read: "a,b," gives two cells, and an empty line gives none.
std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    return cells;
}

// The newline that ends the text adds no extra empty line, so a header and ten rows count as 11
// lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Reads the file again at every call. The tests take their expected numbers from here, so they
// still hold when the shipped values are edited.
ArmyBattle::GameTuning ShippedTuning() {
    return ArmyBattle::LoadGameTuning(fs::path(ARMYBATTLE_ASSETS_DIR) / ArmyBattle::GAME_TUNING_FILE);
}

// Gives each test its own temporary folder. Run keeps the text of the latest run in m_Summary and
// m_Errors, so a test with several runs must check the one before starting the next.
class BalanceRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);  // the in-process fight logs like a game
    }
    void TearDown() override {
        // The role and the console switch are set through static calls and outlast the fixture, so
        // both are put back for the tests that follow in this process.
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Log::SetConsoleEnabled(true);
    }

    /// Runs levels 1-2 with one trial each into `name`, quietly; returns the exit code.
    int Run(const std::string& name, int jobs, std::uint64_t seed, fs::path program = ARMYBATTLE_PROGRAM,
            std::vector<fs::path> tunings = {}) {
        App::BalanceCommandLine options;
        // An empty list leaves the choice of tuning to RunBalance; its rows are then named
        // game_tuning.
        options.tunings = std::move(tunings);
        options.levels = {1, 2};
        options.trials = 1;
        options.jobs = jobs;
        options.seed = seed;
        options.outDir = m_Root / name;
        std::FILE* sink = std::tmpfile();
        // Capturing begins right before the run and ends right after it, so m_Errors holds what
        // RunBalance wrote to stderr and nothing of the test's own output.
        testing::internal::CaptureStderr();
        int exitCode = App::RunBalance(options, ARMYBATTLE_ASSETS_DIR, program, sink, nullptr);
        m_Errors = testing::internal::GetCapturedStderr();
        // The run leaves the position at the end of what it wrote, and C asks for a repositioning
        // between writing and reading the same stream.
        std::rewind(sink);
        m_Summary.clear();
        // The character is kept as an int so that EOF stays distinct from a byte of value 255.
        for (int c; (c = std::fgetc(sink)) != EOF;)
            m_Summary += static_cast<char>(c);
        std::fclose(sink);
        return exitCode;
    }

    testing_support::TempDir m_Temp{"balance"};
    // Must stay below m_Temp: members are initialised in the order of their declaration, and this
    // one reads the folder's path.
    fs::path m_Root = m_Temp.Path();
    std::string m_Summary;
    std::string m_Errors;
};

TEST_F(BalanceRunTest, AFightShowsTheWordOfTheBandItWasFrozenIn) {
    ArmyBattle::GameTuning tuning =
        ArmyBattle::LoadGameTuning(fs::path(ARMYBATTLE_ASSETS_DIR) / "game_tuning.json");
    tuning.values.StartNumberEnemy = 3;  // a short fight
    // The lowest and the highest rating word, the two ends of the meter.
    for (int rating : {0, 4}) {
        SCOPED_TRACE(rating);
        App::FightJob job{.index = 7, .level = 1, .allies = 5, .coins = 0, .rating = rating, .seed = 11};
        App::FightResult result = App::RunBalanceFight(job, tuning, Qarn::ServicesConfig{});
        EXPECT_EQ(result.index, 7);
        EXPECT_EQ(result.problems, 0);  // the popup showed the asked word and nothing logged an error
        EXPECT_TRUE(result.finished);
        EXPECT_GT(result.frames, 0);
        EXPECT_EQ(result.enemies, 3);
        // The job starts with no coins, so the purse can hold nothing but whole kill rewards, also
        // after a loss.
        EXPECT_EQ(result.purse % tuning.values.KillGold, 0);
        if (result.win) {
            // The 3 is the number of enemies, not the tripled payout of a won level: with a
            // KillGold of 10 a win shows 30 here, not 90.
            EXPECT_EQ(result.purse, 3 * tuning.values.KillGold);
        }
    }
}

TEST_F(BalanceRunTest, AWorkerFightsAJobAsThisProcessDoesAndAnswersByIndex) {
    const ArmyBattle::GameTuning tuning = ShippedTuning();
    const Qarn::ServicesConfig services =
        Qarn::LoadServicesConfig(fs::path(ARMYBATTLE_ASSETS_DIR) / Qarn::SERVICES_CONFIG_FILE);
    // Each index equals the job's place in the list, because the results are looked up by index
    // below. The levels, armies and seeds differ, so swapped answers would show up.
    std::vector<App::FightJob> jobs = {
        {.index = 0, .level = 2, .allies = 12, .coins = 5, .rating = 1, .seed = 21},
        {.index = 1, .level = 1, .allies = 9, .coins = 0, .rating = 3, .seed = 22},
        {.index = 2, .level = 1, .allies = 4, .coins = 0, .rating = 0, .seed = 23}};
    std::string error;
    auto results =
        App::RunFightsInWorkers(jobs, {ARMYBATTLE_PROGRAM, ARMYBATTLE_ASSETS_DIR, {}, 2}, nullptr, error);
    ASSERT_TRUE(results) << error;
    ASSERT_EQ(results->size(), jobs.size());
    for (const App::FightJob& job : jobs)
        EXPECT_EQ(App::FormatResult((*results)[static_cast<std::size_t>(job.index)]),
                  App::FormatResult(App::RunBalanceFight(job, tuning, services)));
}

TEST_F(BalanceRunTest, TheSameSeedGivesTheSameFilesWithOneWorkerOrTwo) {
    ASSERT_EQ(Run("one", 1, 5), 0) << m_Errors;
    ASSERT_EQ(Run("two", 2, 5), 0) << m_Errors;
    for (const char* file : {"balance.csv", "balance.svg"}) {
        SCOPED_TRACE(file);
        std::string one = ReadFile(m_Root / "one" / file);
        // Without this check two empty files would pass as equal.
        EXPECT_FALSE(one.empty());
        EXPECT_EQ(one, ReadFile(m_Root / "two" / file));
    }
}

TEST_F(BalanceRunTest, TheFilesHoldOneRowAndOneLinePerLevelAndWord) {
    ASSERT_EQ(Run("files", 2, 3), 0) << m_Errors;
    const ArmyBattle::EconomyTuning values = ShippedTuning().values;
    std::vector<std::string> csv = Lines(ReadFile(m_Root / "files" / "balance.csv"));
    // The header and 2 levels x 5 words, with one trial behind each row.
    ASSERT_EQ(csv.size(), 11u);
    EXPECT_EQ(csv[0],
              "tuning,level,rating,trials,win_rate,win_low,win_high,mean_fight_seconds,mean_purse,allies,"
              "enemies");
    const char* words[] = {"Oops!", "Good", "Great", "Awesome", "Perfect"};
    for (std::size_t row = 0; row < 10; ++row) {
        SCOPED_TRACE(csv[row + 1]);
        std::vector<std::string> cells = Cells(csv[row + 1]);
        ASSERT_EQ(cells.size(), 11u);
        EXPECT_EQ(cells[0], "game_tuning");
        // Rows run through the five words within a level: row 7 is level 1 + 7 / 5 = 2 and word 7
        // % 5 = 2, "Great".
        EXPECT_EQ(cells[1], std::to_string(1 + row / 5));
        EXPECT_EQ(cells[2], words[row % 5]);
        EXPECT_EQ(cells[3], "1");
        // One fight: a win's interval reaches 1 and a loss's 0, each over the 95 % Wilson width.
        EXPECT_TRUE(cells[4] == "0.0000" || cells[4] == "1.0000");
        // Column 5 is the lower bound and column 6 the upper one. The bound on the side of the
        // result equals the rate itself, 1.0000 for a win and 0.0000 for a loss.
        EXPECT_EQ(cells[4] == "1.0000" ? cells[6] : cells[5], cells[4]);
        // With one trial and z = 1.96 the far bound of a win is 1 / (1 + z^2) = 1 / 4.84 = 0.2065;
        // a loss mirrors it at 1 - 0.2065 = 0.7935.
        EXPECT_EQ(cells[4] == "1.0000" ? cells[5] : cells[6], cells[4] == "1.0000" ? "0.2065" : "0.7935");
        EXPECT_GT(std::stod(cells[7]), 0);
        EXPECT_EQ(cells[10], std::to_string(values.StartNumberEnemy +
                                            static_cast<int>(row / 5) * values.EnemyEachLevel));
    }

    std::string svg = ReadFile(m_Root / "files" / "balance.svg");
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    // The closing tag and its newline are 7 characters, so nothing may follow them.
    EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
    std::size_t polylines = 0;
    // Counts the curves, one for each word. An axis or grid line drawn as a polyline would break
    // this count.
    for (std::size_t at = svg.find("<polyline"); at != std::string::npos; at = svg.find("<polyline", at + 1))
        ++polylines;
    EXPECT_EQ(polylines, 5u);
    std::size_t bands = 0;
    for (std::size_t at = svg.find("<polygon"); at != std::string::npos; at = svg.find("<polygon", at + 1))
        ++bands;
    EXPECT_EQ(bands, 5u);
    for (const char* word : words)
        EXPECT_NE(svg.find(std::string(">") + word + "</text>"), std::string::npos) << word;
    EXPECT_NE(svg.find(">Level</text>"), std::string::npos);
    EXPECT_NE(svg.find(">Win rate</text>"), std::string::npos);
    EXPECT_NE(svg.find(">50%</text>"), std::string::npos);

    EXPECT_NE(m_Summary.find("Perfect"), std::string::npos);
    EXPECT_NE(m_Summary.find("10 fights"), std::string::npos);
}

TEST_F(BalanceRunTest, ASweepFightsTheSameGridForEveryTuningAndChartsEachOnItsOwn) {
    // A folder of three tunings: the shipped one, one with a larger first enemy army and a copy of the
    // shipped one.
    const fs::path folder = m_Root / "tunings";
    // The prefixes a, b and c fix the order of the tunings in the table: rows 1-10, 11-20 and
    // 21-30. The text file must be passed over, or the run would not have three tunings.
    fs::create_directories(folder);
    fs::copy_file(fs::path(ARMYBATTLE_ASSETS_DIR) / ArmyBattle::GAME_TUNING_FILE, folder / "a-shipped.json");
    fs::copy_file(folder / "a-shipped.json", folder / "c-copy.json");
    std::string tuning = ReadFile(folder / "a-shipped.json");
    const std::string startEnemies =
        "\"StartNumberEnemy\": " + std::to_string(ShippedTuning().values.StartNumberEnemy);
    // The search depends on the exact spacing in the shipped file. Stopping here matters because
    // replace throws when given npos as its position.
    ASSERT_NE(tuning.find(startEnemies), std::string::npos);
    tuning.replace(tuning.find(startEnemies), startEnemies.size(), "\"StartNumberEnemy\": 14");
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // run reads it.
    std::ofstream(folder / "b-crowded.json") << tuning;
    std::ofstream(folder / "notes.txt") << "not a tuning";

    ASSERT_EQ(Run("single", 2, 8), 0) << m_Errors;
    ASSERT_EQ(Run("sweep", 2, 8, ARMYBATTLE_PROGRAM, {folder}), 0) << m_Errors;
    std::vector<std::string> single = Lines(ReadFile(m_Root / "single" / "balance.csv"));
    std::vector<std::string> sweep = Lines(ReadFile(m_Root / "sweep" / "balance.csv"));
    ASSERT_EQ(single.size(), 11u);
    // One header and 3 tunings x 10 rows.
    ASSERT_EQ(sweep.size(), 31u);
    EXPECT_EQ(sweep[0], single[0]);
    for (std::size_t row = 1; row <= 10; ++row) {
        // The shipped tuning's rows are the single run's, fight for fight: the same seeds.
        EXPECT_EQ(sweep[row], "a-shipped" + single[row].substr(single[row].find(','))) << row;
        std::vector<std::string> crowded = Cells(sweep[row + 10]);
        EXPECT_EQ(crowded[0], "b-crowded");
        EXPECT_EQ(crowded[1], Cells(sweep[row])[1]);
        EXPECT_EQ(crowded[2], Cells(sweep[row])[2]);
        // The larger first army shifts every level by the same amount: if the shipped value is 6
        // and level 2 has 8 enemies, the crowded one has 8 + 14 - 6 = 16.
        EXPECT_EQ(std::stoi(crowded[10]),
                  std::stoi(Cells(sweep[row])[10]) + 14 - ShippedTuning().values.StartNumberEnemy);
        // Every tuning fights with the same seeds: the copy's fights are the shipped one's.
        EXPECT_EQ(sweep[row + 20], "c-copy" + single[row].substr(single[row].find(','))) << row;
    }
    EXPECT_FALSE(fs::exists(m_Root / "sweep" / "balance.svg"));
    EXPECT_NE(ReadFile(m_Root / "sweep" / "balance-a-shipped.svg").find("rating: a-shipped</text>"),
              std::string::npos);
    // The comma makes sure that 14 is the whole number and not the start of a longer one.
    EXPECT_NE(ReadFile(m_Root / "sweep" / "balance-b-crowded.svg").find("StartNumberEnemy 14,"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(m_Root / "sweep" / "balance-c-copy.svg"));
    EXPECT_NE(m_Summary.find("tuning b-crowded:"), std::string::npos) << m_Summary;
}

TEST_F(BalanceRunTest, TuningsThatCannotBeUsedStopTheRunBeforeAnyFight) {
    const fs::path shipped = fs::path(ARMYBATTLE_ASSETS_DIR) / ArmyBattle::GAME_TUNING_FILE;
    fs::create_directories(m_Root / "empty");
    fs::create_directories(m_Root / "other");
    // A tuning is named after its file without the folder, so this copy clashes with the shipped
    // file.
    fs::copy_file(shipped, m_Root / "other" / "game_tuning.json");
    fs::copy_file(shipped, m_Root / "a b.json");
    std::ofstream(m_Root / "broken.json") << "{\"ValueConfig\": {}}";
    struct Case {
        std::vector<fs::path> tunings;
        std::string error;
    };
    // The broken file comes after a usable one, so the run has to look at the whole list before it
    // starts.
    const std::vector<Case> cases = {
        {{m_Root / "missing.json"}, "no tuning file"},
        {{m_Root / "empty"}, "holds no tuning"},
        {{shipped, m_Root / "other"}, "two tunings are named game_tuning"},
        {{m_Root / "a b.json"}, "needs a name of letters"},
        {{shipped, m_Root / "broken.json"}, "broken.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        // Exit code 2 stands for tunings that are refused; a run that fails on its workers or its
        // folder gives 1.
        EXPECT_EQ(Run("refused", 2, 1, ARMYBATTLE_PROGRAM, c.tunings), 2);
        EXPECT_NE(m_Errors.find(c.error), std::string::npos) << m_Errors;
        EXPECT_EQ(m_Summary, "");
        // The output folder is not even created when the tunings are refused.
        EXPECT_FALSE(fs::exists(m_Root / "refused"));
    }
}

TEST_F(BalanceRunTest, AWorkerThatCannotStartFailsTheRunAndWritesNothing) {
    // The missing program shows up as a worker that stopped, not as an error of its own.
    EXPECT_EQ(Run("broken", 2, 1, m_Root / "no-such-program"), 1);
    EXPECT_NE(m_Errors.find("a worker stopped"), std::string::npos) << m_Errors;
    EXPECT_FALSE(fs::exists(m_Root / "broken" / "balance.csv"));
}

TEST_F(BalanceRunTest, AnOutFolderThatCannotBeMadeStopsTheRunBeforeAnyFight) {
    fs::create_directories(m_Root);
    // The file has the name that Run uses for its output folder, so the folder cannot be created
    // there.
    std::ofstream(m_Root / "taken") << "a file, not a folder";
    EXPECT_EQ(Run("taken", 2, 1), 1);
    EXPECT_NE(m_Errors.find("cannot create the folder"), std::string::npos) << m_Errors;
    EXPECT_EQ(m_Summary, "");
}

}  // namespace
