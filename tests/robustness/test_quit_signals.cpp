// The program stopped by a signal while its headless bot plays: SIGINT, SIGTERM and SIGHUP all leave
// through the quit path, so the process ends normally with exit code 0 and a second run continues from
// the stored progress. (Each game over is saved on its own, so the level alone cannot show the quit's
// save; that the quit path saves what changed since is tested on a device in tests/integration.)
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/StoreHolder.h"
#include "tests/support/TempDir.h"

namespace {

struct GameRun {
    int status = -1;  // as waitpid gives it
    std::vector<std::string> lines;
};

// Starts the game headless with the bot on `dir`; once it printed `linesBeforeSignal` lines, sends
// `signal` (none when 0) and reads what else it prints until it ends.
GameRun RunGame(const std::filesystem::path& dir, int levels, int linesBeforeSignal, int signal) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const std::string levelsText = std::to_string(levels), dirText = dir.string();
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(ROBUSTNESS_GAME_BINARY, ROBUSTNESS_GAME_BINARY, "--headless", "--bot", "--levels",
                levelsText.c_str(), "--seed", "5", "--data-dir", dirText.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    GameRun run;
    std::FILE* text = ::fdopen(out[0], "r");
    std::string line;
    for (int c; (c = std::fgetc(text)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        run.lines.push_back(line);
        line.clear();
        if (signal != 0 && static_cast<int>(run.lines.size()) == linesBeforeSignal)
            ::kill(child, signal);
    }
    std::fclose(text);
    ::waitpid(child, &run.status, 0);
    return run;
}

TEST(QuitSignalTest, EachStopSignalEndsTheRunThroughTheQuitPathAndTheNextRunContinues) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const testing_support::TempDir temp{"signal"};
        const auto dir = temp.Path() / "data";

        // Far more levels than it can play before the signal reaches it.
        GameRun stopped = RunGame(dir, 1000, 1, signal);
        ASSERT_TRUE(WIFEXITED(stopped.status)) << "ended by signal " << WTERMSIG(stopped.status);
        EXPECT_EQ(WEXITSTATUS(stopped.status), 0);
        ASSERT_FALSE(stopped.lines.empty());
        ASSERT_LT(stopped.lines.size(), 1000u);
        for (const std::string& line : stopped.lines)
            EXPECT_EQ(line.find("stuck"), std::string::npos) << line;

        // The next run starts where the stopped one ended: after its last reported level, or after the
        // one it finished while the signal was on its way (it was pressed on and saved, not printed).
        GameRun next = RunGame(dir, 1, 0, 0);
        ASSERT_TRUE(WIFEXITED(next.status));
        ASSERT_EQ(next.lines.size(), 1u);
        const std::string& last = stopped.lines.back();
        const int lastLevel = std::stoi(last.substr(6));
        const int after = last.find(", win,") != std::string::npos ? lastLevel + 1 : lastLevel;
        const int nextLevel = std::stoi(next.lines[0].substr(6));
        EXPECT_GE(nextLevel, after) << "after \"" << last << "\" came \"" << next.lines[0] << "\"";
        EXPECT_LE(nextLevel, after + 1) << "after \"" << last << "\" came \"" << next.lines[0] << "\"";
    }
}

// A stop signal during start-up, here while the game waits for a store that another process holds:
// the game is not killed outright; it opens the store once it is let go, and quits at once, saving.
TEST(QuitSignalTest, AStopSignalDuringStartUpTakesTheQuitPath) {
    const testing_support::TempDir temp{"signal-start"};
    const auto dir = temp.Path() / "data";
    ASSERT_EQ(RunGame(dir, 1, 0, 0).lines.size(), 1u);
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        auto holder = std::make_unique<testing_support::StoreHolder>(
            dir / "prefs.sqlite3",
            "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT; SELECT * FROM prefs");
        const std::string dirText = dir.string();
        pid_t child = ::fork();
        if (child == 0) {
            std::freopen("/dev/null", "w", stdout);
            ::execl(ROBUSTNESS_GAME_BINARY, ROBUSTNESS_GAME_BINARY, "--set", "prefs.busy_timeout_ms=5000",
                    "--headless", "--bot", "--levels", "1000", "--data-dir", dirText.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // well into the wait for the lock
        ::kill(child, signal);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.reset();
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The quit path saved a whole store: the next run plays on.
    EXPECT_EQ(RunGame(dir, 1, 0, 0).lines.size(), 1u);
}

}  // namespace
