// Balance runs under mpirun: three ranks write the forked workers' files byte for byte, and a rank that
// dies ends the run with an error instead of leaving it waiting.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/BalanceCommand.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;

// The environment of process `pid`, one NAME=VALUE a line.
std::string EnvironmentOf(pid_t pid) {
    std::string text = ReadFile(fs::path("/proc") / std::to_string(pid) / "environ");
    for (char& c : text)
        if (c == '\0')
            c = '\n';
    return "\n" + text;
}

class BalanceMpiTest : public ::testing::Test {
protected:
    /// Starts `mpirun -np ranks armybattle balance --mpi args...` with its output in out.txt and
    /// err.txt under `name`; returns mpirun's process id. With `otherRanks`, that many more ranks run
    /// with the configuration folder `otherConfig` instead.
    pid_t StartMpi(const std::string& name, int ranks, const std::vector<std::string>& args,
                   int otherRanks = 0, const fs::path& otherConfig = {}) {
        fs::create_directories(m_Root / name);
        std::vector<std::string> arguments = {ARMYBATTLE_MPIEXEC, "--oversubscribe"};
        if (::geteuid() == 0)
            arguments.push_back("--allow-run-as-root");
        auto addRanks = [&](int count, const fs::path& config) {
            arguments.insert(arguments.end(),
                             {"-np", std::to_string(count), ARMYBATTLE_PROGRAM, "balance", "--mpi",
                              "--config", config.string(), "--out", (m_Root / name / "files").string()});
            arguments.insert(arguments.end(), args.begin(), args.end());
        };
        addRanks(ranks, ARMYBATTLE_ASSETS_DIR);
        if (otherRanks > 0) {
            arguments.push_back(":");
            addRanks(otherRanks, otherConfig);
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        // The ranks inherit mpirun's environment: the marker lets the test find them.
        // In a sanitizer build the ranks run without the leak check: Open MPI unloads its components at
        // the end and leaves their set-up behind, which the check reports from modules it can no longer
        // name (so no suppression matches them). The forked workers and the tests' own process keep it.
        std::vector<std::string> variables = {"ARMYBATTLE_MPI_TEST=" + m_Root.string(),
                                              "ASAN_OPTIONS=detect_leaks=0"};
        for (char** entry = environ; *entry; ++entry)
            if (std::string_view(*entry).rfind("ASAN_OPTIONS=", 0) != 0)
                variables.emplace_back(*entry);
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, (m_Root / name / "out.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (m_Root / name / "err.txt").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        int failed = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&files);
        EXPECT_EQ(failed, 0) << "cannot start " << argv[0];
        return failed ? -1 : pid;
    }

    /// Waits at most `limit` for `pid`; its exit status, or none (after killing it) when it did not end.
    std::optional<int> Wait(pid_t pid, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }

    /// The process of this test's run whose MPI rank is `rank`; -1 when there is none (yet). Only this
    /// build's program is looked into, by its marker.
    pid_t FindRank(int rank) const {
        const std::string marker = "\nARMYBATTLE_MPI_TEST=" + m_Root.string() + "\n";
        const std::string rankLine = "\nOMPI_COMM_WORLD_RANK=" + std::to_string(rank) + "\n";
        const fs::path program = fs::canonical(ARMYBATTLE_PROGRAM);
        std::error_code code;
        for (const auto& entry : fs::directory_iterator("/proc", code)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos ||
                fs::read_symlink(entry.path() / "exe", code) != program)
                continue;
            const pid_t pid = std::stoi(name);
            const std::string environment = EnvironmentOf(pid);
            if (environment.find(marker) != std::string::npos &&
                environment.find(rankLine) != std::string::npos)
                return pid;
        }
        return -1;
    }

    testing_support::TempDir m_Temp{"balance-mpi"};
    fs::path m_Root = m_Temp.Path();
};

TEST_F(BalanceMpiTest, ThreeRanksWriteTheForkedWorkersFilesByteForByte) {
    // Two tunings, so that the sweep's jobs travel between the ranks too.
    const fs::path tunings = m_Root / "tunings";
    fs::create_directories(tunings);
    const fs::path shipped = fs::path(ARMYBATTLE_ASSETS_DIR) / "game_tuning.json";
    fs::copy_file(shipped, tunings / "first.json");
    fs::copy_file(shipped, tunings / "second.json");
    const std::vector<std::string> grid = {"--levels", "1-2", "--trials", "2",
                                           "--seed",   "13",  "--tuning", tunings.string()};

    App::BalanceCommandLine options;
    options.levels = {1, 2};
    options.trials = 2;
    options.seed = 13;
    options.jobs = 2;
    options.tunings = {tunings};
    options.outDir = m_Root / "forked";
    std::FILE* sink = std::tmpfile();
    testing::internal::CaptureStderr();
    const int forked = App::RunBalance(options, ARMYBATTLE_ASSETS_DIR, ARMYBATTLE_PROGRAM, sink, nullptr);
    const std::string forkedErrors = testing::internal::GetCapturedStderr();
    std::fclose(sink);
    ASSERT_EQ(forked, 0) << forkedErrors;

    pid_t mpirun = StartMpi("mpi", 3, grid);
    ASSERT_GT(mpirun, 0);
    std::optional<int> exitCode = Wait(mpirun, std::chrono::seconds(120));
    ASSERT_TRUE(exitCode) << "mpirun did not end";
    ASSERT_EQ(*exitCode, 0) << ReadFile(m_Root / "mpi" / "err.txt");
    EXPECT_NE(ReadFile(m_Root / "mpi" / "out.txt").find("on 3 MPI ranks"), std::string::npos);
    for (const char* file : {"balance.csv", "balance-first.svg", "balance-second.svg"}) {
        SCOPED_TRACE(file);
        const std::string expected = ReadFile(m_Root / "forked" / file);
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(ReadFile(m_Root / "mpi" / "files" / file), expected);
    }
}

TEST_F(BalanceMpiTest, ARankThatCannotReadItsAssetsFailsTheRunWithItsReason) {
    // Ranks 1 and 2 look for the configuration where this machine has none, as on a cluster node that
    // lacks the folder rank 0 was given.
    pid_t mpirun = StartMpi("lost", 1, {"--levels", "1-2", "--trials", "2"}, 2, m_Root / "elsewhere");
    ASSERT_GT(mpirun, 0);
    std::optional<int> exitCode = Wait(mpirun, std::chrono::seconds(120));
    ASSERT_TRUE(exitCode) << "the run went on waiting";
    EXPECT_NE(*exitCode, 0);
    const std::string errors = ReadFile(m_Root / "lost" / "err.txt");
    EXPECT_NE(errors.find("Balance failed: rank "), std::string::npos) << errors;
    EXPECT_NE(errors.find(" cannot fight: "), std::string::npos) << errors;
    EXPECT_NE(errors.find((m_Root / "elsewhere").string()), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(m_Root / "lost" / "files" / "balance.csv"));
}

TEST_F(BalanceMpiTest, ARankThatDiesEndsTheRunWithAnErrorAndNoFiles) {
    // A grid long enough to be still fighting when rank 1 is killed.
    pid_t mpirun = StartMpi("killed", 3, {"--levels", "1-40", "--trials", "20"});
    ASSERT_GT(mpirun, 0);
    pid_t victim = -1;
    for (int attempt = 0; attempt < 400 && victim < 0; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        victim = FindRank(1);
    }
    ASSERT_GT(victim, 0) << "rank 1 never started: " << ReadFile(m_Root / "killed" / "err.txt");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // well into the fights
    ::kill(victim, SIGKILL);

    std::optional<int> exitCode = Wait(mpirun, std::chrono::seconds(60));
    ASSERT_TRUE(exitCode) << "the run went on waiting for the dead rank";
    EXPECT_NE(*exitCode, 0);
    const std::string errors = ReadFile(m_Root / "killed" / "err.txt");
    EXPECT_NE(errors.find("Balance stopped: the MPI run was ended before its last fight"), std::string::npos)
        << errors;
    EXPECT_FALSE(fs::exists(m_Root / "killed" / "files" / "balance.csv"));
    EXPECT_EQ(FindRank(0), -1);  // no rank is left behind
    EXPECT_EQ(FindRank(2), -1);
}

}  // namespace
