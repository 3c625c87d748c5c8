// The balance subcommand on the program's command line: its defaults, its values and its refusals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

// Runs the real parser on `args` as if typed after the program name. The strings are taken by
// value because the parser wants writable `char*`; those pointers lead into this local copy and
// die when the call returns. `argv` has no closing null pointer, so its length comes from `argc`
// alone.
std::optional<App::CommandLineOptions> Parse(std::vector<std::string> args, int& exitCode) {
    // The name goes in before any pointer is taken: inserting moves the strings, which would leave
    // earlier `data()` pointers dangling.
    args.insert(args.begin(), "armybattle");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // Clears what an earlier call left, since the tests reuse one variable across calls.
    exitCode = 0;
    return App::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), exitCode);
}

TEST(BalanceCommandLineTest, TheSubcommandTakesItsValuesAndOtherwiseLeavesTheModeOff) {
    int exitCode = 0;
    auto plain = Parse({"--headless"}, exitCode);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->balance.mode, App::BalanceCommandLine::Mode::None);

    // `--tuning` takes several values and ends at the next option, so "a.json" and "tunings" both
    // belong to it while "9" goes to `--seed`.
    auto options = Parse({"balance", "--levels", "2-4", "--trials", "3", "--jobs", "2", "--config", "cfg",
                          "--out", "out", "--tuning", "a.json", "tunings", "--seed", "9"},
                         exitCode);
    ASSERT_TRUE(options);
    const App::BalanceCommandLine& balance = options->balance;
    EXPECT_EQ(balance.mode, App::BalanceCommandLine::Mode::Balance);
    EXPECT_EQ(balance.levels.first, 2);
    EXPECT_EQ(balance.levels.last, 4);
    EXPECT_EQ(balance.trials, 3);
    EXPECT_EQ(balance.jobs, 2);
    EXPECT_EQ(balance.configDir, "cfg");
    EXPECT_EQ(balance.outDir, "out");
    EXPECT_EQ(balance.seed, 9u);
    EXPECT_EQ(balance.tunings, (std::vector<std::filesystem::path>{"a.json", "tunings"}));
    EXPECT_FALSE(balance.mpi);
    // `--mpi` is a bare flag and goes together with `--trials`; the refusals below show that it
    // takes neither a value nor `--jobs` beside it.
    auto mpi = Parse({"balance", "--mpi", "--trials", "3"}, exitCode);
    ASSERT_TRUE(mpi);
    EXPECT_TRUE(mpi->balance.mpi);

    auto defaults = Parse({"balance"}, exitCode);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->balance.levels.first, 1);
    EXPECT_EQ(defaults->balance.levels.last, 30);
    // Just the lower bound is checked, so the default job count may differ between machines.
    EXPECT_GE(defaults->balance.jobs, 1);
    EXPECT_EQ(defaults->balance.outDir, ".");
    EXPECT_TRUE(defaults->balance.tunings.empty());
    EXPECT_FALSE(defaults->balance.mpi);

    auto worker = Parse({"balance-worker", "--config", "cfg", "--tuning", "/a.json", "/b.json"}, exitCode);
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->balance.mode, App::BalanceCommandLine::Mode::Worker);
    EXPECT_EQ(worker->balance.configDir, "cfg");
    EXPECT_EQ(worker->balance.tunings, (std::vector<std::filesystem::path>{"/a.json", "/b.json"}));
}

TEST(BalanceCommandLineTest, BadValuesStopWithAnError) {
    // Each case needs at least two words, because the trace reads `args[1]`. The level ranges
    // cover a reversed one (5-3), a start below 1 (0-3), a non-number and too large an end
    // (1-5000).
    const std::vector<std::vector<std::string>> cases = {
        {"balance", "--levels", "5-3"},
        {"balance", "--levels", "0-3"},
        {"balance", "--levels", "ten"},
        {"balance", "--levels", "1-5000"},
        {"balance", "--trials", "0"},
        {"balance", "--trials", "x"},
        {"balance", "--jobs", "0"},
        {"balance", "--jobs", "-2"},
        {"balance", "--jobs", "100000"},
        {"balance", "--seed", "-1"},
        {"balance", "--frobnicate"},
        {"balance", "--levels"},
        {"balance", "--tuning"},
        {"balance", "--mpi", "yes"},
        {"balance", "--mpi", "--jobs", "2"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1] + " " + (args.size() > 2 ? args[2] : ""));
        int exitCode = 0;
        // Both streams are captured, so the message may go to either. Each capture must be fetched
        // before the next round starts another.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        auto options = Parse(args, exitCode);
        std::string printed = testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
        EXPECT_FALSE(options);
        EXPECT_NE(exitCode, 0);
        EXPECT_FALSE(printed.empty());
    }
}

TEST(ProgramCommandLineTest, OptionsThatNeedTheOtherRunModeAreRefusedWithAMessage) {
    int exitCode = 0;
    // These accepted calls come first to show that each option is valid by itself, so the refusals
    // below are down to the combination.
    ASSERT_TRUE(Parse({"--screenshot", "shot.png", "--frames", "3"}, exitCode));
    ASSERT_TRUE(Parse({"--headless", "--bot"}, exitCode));
    ASSERT_TRUE(Parse({"--bot"}, exitCode));  // the bot plays in the window too
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--headless", "--screenshot", "shot.png"},
          std::vector<std::string>{"--bot", "--screenshot", "shot.png"}}) {
        SCOPED_TRACE(args[0]);
        testing::internal::CaptureStderr();
        // Here the message must reach stderr and the exit code must be exactly 2, stricter than
        // the non-zero code asked for bad balance values.
        auto options = Parse(args, exitCode);
        std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(options);
        EXPECT_EQ(exitCode, 2);
        EXPECT_NE(printed.find("needs"), std::string::npos) << printed;
    }
}

}  // namespace
