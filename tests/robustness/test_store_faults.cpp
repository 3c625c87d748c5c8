// The game itself, in the device role, on a preference store that another process holds or that
// cannot be written: it must say so and exit with its documented code, never start the player over
// and never call a lost save a success.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/ExitCodes.h"
#include "tests/support/Files.h"
#include "tests/support/StoreHolder.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Runs the game binary as a child process and judges it by its exit code, its printed text and the
// files it leaves. The fixture first plays one level so that there is progress to lose. The tests
// that break the store then run the bot under the fault, lift the fault and run again, where
// "Level 2" in the output shows that the first level's progress survived.
struct GameRun {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

/// Runs the game with `args`; `prepare` runs in the child just before exec.
GameRun RunGame(const std::vector<std::string>& args, const fs::path& outputFile,
                const std::function<void()>& prepare = {}) {
    // The child gets a copy of the parent's unwritten stdio buffers, and its freopen would flush
    // that copy, so pending text would come out twice.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (!std::freopen(outputFile.c_str(), "w", stdout) || ::dup2(::fileno(stdout), STDERR_FILENO) < 0)
            std::_Exit(127);
        if (prepare)
            prepare();
        std::vector<std::string> argv{ROBUSTNESS_GAME_BINARY, "--set", "prefs.busy_timeout_ms=100"};
        argv.insert(argv.end(), args.begin(), args.end());
        // execv wants a null-ended array of writable pointers. These point into the strings of
        // argv, so argv must not change once raw is being filled.
        std::vector<char*> raw;
        for (auto& arg : argv)
            raw.push_back(arg.data());
        raw.push_back(nullptr);
        ::execv(raw[0], raw.data());
        // Reached only when execv fails. _Exit ends the child without the exit handlers it
        // inherited from the test program, and the test sees code 127.
        std::_Exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::ifstream in(outputFile);
    GameRun run;
    run.output.assign(std::istreambuf_iterator<char>(in), {});
    // An end by signal is reported as a shell does it: SIGKILL, number 9, gives 137, so a crash is
    // never read as 0.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

using testing_support::ReadFile;

bool AnythingMovedAside(const fs::path& dir) {
    // Looks only at the direct entries of `dir`, and throws if the folder does not exist.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find("damaged") != std::string::npos)
            return true;
    return false;
}

using Holder = testing_support::StoreHolder;

class StoreFaults : public ::testing::Test {
protected:
    void SetUp() override { PlayFirstLevel(); }
    // A player who has played one level, in a fresh data directory.
    void PlayFirstLevel() {
        fs::remove_all(data);
        GameRun first = RunGame(
            {"--headless", "--bot", "--levels", "1", "--seed", "3", "--data-dir", data.string()}, Output());
        ASSERT_EQ(first.exitCode, 0) << first.output;
    }
    fs::path Output() const { return root / "output.txt"; }
    fs::path Store() const { return data / "prefs.sqlite3"; }
    std::vector<std::string> Bot() const {
        return {"--headless", "--bot", "--levels", "1", "--seed", "4", "--data-dir", data.string()};
    }
    testing_support::TempDir temp{"store-faults"};
    fs::path root = temp.Path();
    fs::path data = root / "data";
};

// Held by another process before the game starts: an exclusive lock, and (in write-ahead-log mode,
// where readers go on) a write transaction. Either way the game stops before the player plays.
TEST_F(StoreFaults, AStoreHeldByAnotherProcessStopsTheGameWithNothingChanged) {
    const char* holds[] = {
        "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT; SELECT * FROM prefs",
        "PRAGMA journal_mode = WAL; BEGIN IMMEDIATE; DELETE FROM prefs",
    };
    for (const char* hold : holds) {
        SCOPED_TRACE(hold);
        const std::string bytes = ReadFile(Store());
        {
            Holder holder(Store(), hold);
            GameRun run = RunGame(Bot(), Output());
            EXPECT_EQ(run.exitCode, App::kExitStoreUnavailable) << run.output;
            EXPECT_NE(run.output.find("cannot be used now"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find("nothing was changed"), std::string::npos) << run.output;
            EXPECT_EQ(run.output.find("Level 2"), std::string::npos) << "the game must not start";
            EXPECT_FALSE(AnythingMovedAside(data));
            EXPECT_EQ(ReadFile(Store()), bytes);
        }
        GameRun run = RunGame(Bot(), Output());
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("Level 2"), std::string::npos) << "the progress was kept: " << run.output;
        PlayFirstLevel();
    }
}

// A small file system of its own, filled up to less than one save needs. A save that finds no room
// fails at once, without the busy wait (here 20 s, so that waiting would show), and the next run after
// space was freed finds the last save whole. A first start on the full disk creates nothing, not even
// the temporary it builds the store under.
TEST_F(StoreFaults, AFullDiskFailsTheSaveAtOnceWithTheNotSavedCode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root (as in CI)";
    const fs::path mountPoint = root / "small";
    fs::create_directories(mountPoint);
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=2m"), 0) << std::strerror(errno);
    struct Unmount {
        fs::path path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    const fs::path small = mountPoint / "data", fresh = mountPoint / "fresh";
    fs::copy(data, small, fs::copy_options::recursive);
    fs::create_directories(fresh);
    struct statvfs space {};
    ASSERT_EQ(::statvfs(mountPoint.c_str(), &space), 0);
    constexpr long long kLeft = 4096;  // less than one commit's log
    const long long fill = static_cast<long long>(space.f_bavail) * space.f_frsize - kLeft;
    int filler = ::open((mountPoint / "filler").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(filler, 0);
    ASSERT_EQ(::posix_fallocate(filler, 0, fill), 0);
    ::close(filler);

    auto bot = [&](const fs::path& dir) {
        return RunGame({"--set", "prefs.busy_timeout_ms=20000", "--headless", "--bot", "--levels", "2",
                        "--seed", "4", "--data-dir", dir.string()},
                       Output());
    };
    const auto started = std::chrono::steady_clock::now();
    GameRun run = bot(small);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << "a save waited";
    EXPECT_EQ(run.exitCode, App::kExitNotSaved) << run.output;
    const std::string store = (small / "prefs.sqlite3").string();
    EXPECT_NE(run.output.find("Progress could not be saved to " + store), std::string::npos) << run.output;
    EXPECT_FALSE(AnythingMovedAside(small));

    GameRun first = bot(fresh);
    EXPECT_EQ(first.exitCode, App::kExitStoreUnavailable) << first.output;
    for (const auto& entry : fs::directory_iterator(fresh))
        EXPECT_EQ(entry.path().filename().string().find("prefs.sqlite3"), std::string::npos) << entry.path();

    fs::remove(mountPoint / "filler");
    GameRun next = RunGame(
        {"--headless", "--bot", "--levels", "1", "--seed", "4", "--data-dir", small.string()}, Output());
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_NE(next.output.find("Level 2"), std::string::npos) << "the last save is whole: " << next.output;
}

namespace {
/// Sets or clears the file's immutable flag (chattr +i); false where the file system has none.
bool SetImmutable(const fs::path& file, bool on) {
    int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(descriptor);
    return done;
}
}  // namespace

// Files that cannot be written: a shared-memory index left immutable beside the store (the game maps
// no such file, so it plays), and the journal made immutable while the game plays (a failed save,
// reported with its code, never a crash).
TEST_F(StoreFaults, ImmutableFilesBesideTheStoreAreNeverACrash) {
    const fs::path shm = data / "prefs.sqlite3-shm", wal = data / "prefs.sqlite3-wal";
    std::ofstream(shm) << std::string(32768, '\0');
    if (!SetImmutable(shm, true))
        GTEST_SKIP() << "the file system has no immutable flag, or this is not root";
    GameRun run = RunGame(Bot(), Output());
    SetImmutable(shm, false);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Level 2"), std::string::npos) << run.output;

    // The journal made immutable once the first level is reported.
    std::fflush(nullptr);
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::execl(ROBUSTNESS_GAME_BINARY, ROBUSTNESS_GAME_BINARY, "--headless", "--bot", "--levels", "4",
                "--seed", "4", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    std::string output;
    bool frozen = false;
    char chunk[512];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) {
        output.append(chunk, static_cast<std::size_t>(n));
        if (!frozen && output.find("Level ") != std::string::npos)
            frozen = SetImmutable(wal, true);
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    SetImmutable(wal, false);
    ASSERT_TRUE(frozen) << output;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << output;
    EXPECT_EQ(WEXITSTATUS(status), App::kExitNotSaved) << output;
    EXPECT_NE(output.find("Progress could not be saved to " + Store().string()), std::string::npos) << output;
}

TEST_F(StoreFaults, AnEmptyDataDirectoryIsRefused) {
    GameRun run = RunGame({"--headless", "--frames", "1", "--data-dir", ""}, Output());
    EXPECT_EQ(run.exitCode, App::kExitBadInput) << run.output;
    EXPECT_NE(run.output.find("--data-dir needs a folder"), std::string::npos) << run.output;
}

}  // namespace
