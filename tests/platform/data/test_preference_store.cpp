/*
 * Checks a typed key-value store that keeps its data in an SQLite file with a second copy beside
 * it. Most tests follow one path: a store in an inner scope saves and closes, the files are then
 * damaged, locked or made read-only behind its back, and a new store opens the folder and must
 * report what it found. The inner scope matters, because an open store locks its file against the
 * raw SQLite calls used here. Tests that need a killed, limited or unprivileged process fork a
 * child and bring its verdict back through the exit status or a pipe.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/data/PreferenceStore.h"
#include "tests/support/Files.h"
#include "tests/support/StoreHolder.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Engine::PreferenceStore;
using testing_support::StoreHolder;
using testing_support::TempDir;

// Members are public because the damage and fault functions below get the fixture by reference and
// call them from inside lambdas of derived test classes, where protected access through a base
// reference would not compile.
class PreferenceStoreTest : public ::testing::Test {
public:
    // The console is silenced because many tests provoke errors on purpose; they check them
    // through Log::Count instead.
    void SetUp() override { Engine::Log::SetConsoleEnabled(false); }
    fs::path File() const { return dir.Path() / PreferenceStore::kFileName; }
    fs::path CopyFile() const { return dir.Path() / (std::string(PreferenceStore::kFileName) + ".copy"); }
    // Lists what was moved aside, leaving out journals: a "-wal" file that moved along with its
    // store would otherwise make one damaged store count twice.
    std::vector<fs::path> Aside() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            if (entry.path().filename().string().find(".damaged-") != std::string::npos &&
                entry.path().filename().string().find("-wal") == std::string::npos)
                found.push_back(entry.path());
        return found;
    }
    void WriteFile(std::string_view bytes) const {
        std::ofstream out(File(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string FlipKeyInItsRowAlone(const std::string& key) const;
    // Changes the file through a plain SQLite connection, so the second copy does not learn of it;
    // the forged-row tests rest on that. Call it with no store open on the file. sqlite3_open
    // creates a missing file, which is how the foreign-schema cases get theirs. A failed ASSERT
    // leaves this helper but not the calling test.
    void RunSql(const char* sql) const {
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(File().c_str(), &database), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(database);
        sqlite3_close(database);
    }
    TempDir dir;
};

TEST_F(PreferenceStoreTest, KeepsTypedValuesAndAnswersDefaultsForMissingOrOtherTypes) {
    // Not opened on a folder, the store works in memory: Save still answers true although nothing
    // is persistent.
    PreferenceStore store;
    store.SetInt("i", -5);
    store.SetFloat("f", 0.25f);
    store.SetString("s", "text");
    EXPECT_EQ(store.GetInt("i", 1), -5);
    EXPECT_EQ(store.GetFloat("f", 1), 0.25f);
    EXPECT_EQ(store.GetString("s", "d"), "text");
    // A key held with another type counts as missing, so the caller's default comes back rather
    // than a converted value.
    EXPECT_EQ(store.GetInt("s", 9), 9);
    EXPECT_EQ(store.GetString("i", "d"), "d");
    EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
    // Setting a key with another type replaces both value and type, so the old integer -5 must not
    // be readable afterwards.
    store.SetString("i", "now a text");
    EXPECT_EQ(store.GetInt("i", 1), 1);
    EXPECT_TRUE(store.HasKey("f"));
    store.DeleteKey("f");
    EXPECT_FALSE(store.HasKey("f"));
    store.DeleteAll();
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_TRUE(store.Save());
    EXPECT_FALSE(store.IsPersistent());
}

TEST_F(PreferenceStoreTest, SavedChangesSurviveReopeningWithTheDocumentedSchema) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        EXPECT_TRUE(store.IsPersistent());
        store.SetInt("int", 2147483647);
        // 0.1f has no exact binary form, but a REAL column holds a double, which represents each
        // float exactly; the value must come back equal, not just close.
        store.SetFloat("float", 0.1f);
        store.SetString("string", "Grüße");
        store.SetString("gone", "x");
        ASSERT_TRUE(store.Save());
        // The second save has to carry a deletion and an overwrite of rows that the first one
        // already committed.
        store.DeleteKey("gone");
        store.SetInt("int", -7);
        ASSERT_TRUE(store.Save());
    }
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // typeof gives SQLite's storage class, so the test catches a number written as text even when
    // the type column is right.
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT key, type, typeof(value) FROM prefs ORDER BY key", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + " " +
                       reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)) + " " +
                       reinterpret_cast<const char*>(sqlite3_column_text(statement, 2)));
    sqlite3_finalize(statement);
    sqlite3_close(database);
    // Each row reads as key, type, storage class. The missing "gone" row shows that DeleteKey
    // reached the file.
    EXPECT_EQ(rows, (std::vector<std::string>{"float float real", "int int integer", "string string text"}));

    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.Path()));
    EXPECT_EQ(store.GetInt("int", 0), -7);
    EXPECT_EQ(store.GetFloat("float", 0), 0.1f);
    EXPECT_EQ(store.GetString("string", ""), "Grüße");
    EXPECT_FALSE(store.HasKey("gone"));
    // A value set after DeleteAll but before the same Save must survive it, so the clearing has to
    // take effect before the new row.
    store.DeleteAll();
    store.SetInt("after", 1);
    ASSERT_TRUE(store.Save());
    store.Close();
    ASSERT_TRUE(store.Open(dir.Path()));
    EXPECT_EQ(store.Keys(), std::vector<std::string>{"after"});
}

TEST_F(PreferenceStoreTest, SecondStoreOnTheSameDirectoryGetsAClearError) {
    PreferenceStore first;
    ASSERT_TRUE(first.Open(dir.Path()));
    // Left unsaved on purpose: the value can reach the second store just through the save that
    // Close makes.
    first.SetInt("kept", 1);
    PreferenceStore second;
    auto result = second.Open(dir.Path());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("in use by another"), std::string::npos) << result.error;
    EXPECT_FALSE(second.IsPersistent());
    first.Close();
    // The same object opens after its refusal, so a failed Open must leave the store in a state
    // from which it can be tried again.
    EXPECT_TRUE(second.Open(dir.Path()));
    EXPECT_EQ(second.GetInt("kept", 0), 1);  // Close saved it
}

TEST_F(PreferenceStoreTest, SecondProcessOnTheSameDirectoryGetsAClearError) {
    PreferenceStore first;
    ASSERT_TRUE(first.Open(dir.Path()));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceStore second;
        auto result = second.Open(dir.Path());
        // The verdict travels as the exit code, since a failed expectation in the child would not
        // reach the parent's test run. _exit skips destructors, so the child's inherited copy of
        // first neither saves nor closes the file that the parent still uses.
        _exit(!result.ok && result.error.find("in use by another") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(PreferenceStoreTest, AProcessKilledRightAfterSaveKeepsWhatItSaved) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        PreferenceStore store;
        if (!store.Open(dir.Path()))
            _exit(1);
        for (int i = 0; i < 20; ++i)
            store.SetInt("key" + std::to_string(i), i);
        // Longer than a 4096-byte page, so the saved data includes a value that spans several
        // pages.
        store.SetString("text", std::string(5000, 'x'));
        if (!store.Save())
            _exit(2);
        // Neither change is saved before the kill: after reopening, "unsaved" must be absent and
        // "key0" must be 0, not 100.
        store.SetInt("unsaved", 1);
        store.SetInt("key0", 100);
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    // SQLite removes the journal when the last connection closes cleanly. Its presence shows that
    // the child really died with the store open, so the next Open has a journal to recover from.
    EXPECT_TRUE(fs::exists(dir.Path() / (std::string(PreferenceStore::kFileName) + "-wal")));

    PreferenceStore store;
    auto result = store.Open(dir.Path());  // the dead process's lock is gone with it
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(result.movedAside.empty());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(store.GetInt("key" + std::to_string(i), -1), i);
    EXPECT_EQ(store.GetString("text", "").size(), 5000u);
    EXPECT_FALSE(store.HasKey("unsaved"));
}

// A file that is not a store (and so had no second copy) leaves an empty store; a store cut short
// starts again from its second copy, the last commit's 400 values.
TEST_F(PreferenceStoreTest, AnUnreadableFileIsMovedAsideAndTheStoreStartsFromItsSecondCopy) {
    struct Case {
        const char* name;
        std::function<void(PreferenceStoreTest&)> damage;
    };
    // Builds a damage function that writes a whole store, closes it and then cuts its file to keep
    // bytes. The values alone take 400 * 100 = 40000 bytes, so a cut at 4096 * 3 = 12288 surely
    // loses rows. The cut at 50 falls inside SQLite's 100-byte file header.
    auto validFileCut = [](std::size_t keep) {
        return [keep](PreferenceStoreTest& test) {
            {
                PreferenceStore store;
                ASSERT_TRUE(store.Open(test.dir.Path()));
                for (int i = 0; i < 400; ++i)
                    store.SetString("key" + std::to_string(i), std::string(100, 'v'));
                store.Close();
            }
            fs::resize_file(test.File(), keep);
        };
    };
    // The cases made by validFileCut go through a real store and so leave a second copy; the
    // others do not. The empty file is listed because SQLite itself would accept it as a new
    // database, while the store must treat it as damage.
    const Case cases[] = {
        {"random bytes", [](PreferenceStoreTest& test) { test.WriteFile(std::string(3000, '\x5a')); }},
        {"zero bytes", [](PreferenceStoreTest& test) { test.WriteFile(""); }},
        {"truncated header", validFileCut(50)},
        {"truncated pages", validFileCut(4096 * 3)},
        {"a directory", [](PreferenceStoreTest& test) { fs::create_directories(test.File() / "inside"); }},
        {"another schema",
         [](PreferenceStoreTest& test) { test.RunSql("CREATE TABLE scores (name TEXT, points INT)"); }},
        {"other columns",
         [](PreferenceStoreTest& test) {
             // The table has the right name but no type column, so checking for the name alone
             // would not be enough.
             test.RunSql("CREATE TABLE prefs (key TEXT PRIMARY KEY, value TEXT)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's folder; leftovers would give a case a second copy or a
        // moved file that is not its own.
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            fs::remove_all(entry.path());
        c.damage(*this);
        // These facts are taken before Open, which moves the file away and starts a new store in
        // its place.
        const bool hadCopy = fs::exists(CopyFile());
        // The directory case has no file size to compare, so the size check is skipped for it.
        const bool regular = fs::is_regular_file(File());
        const auto sizeBefore = regular ? fs::file_size(File()) : 0;
        auto errorsBefore = Engine::Log::Count(Engine::LogType::Error);
        PreferenceStore store;
        auto result = store.Open(dir.Path());
        ASSERT_TRUE(result) << result.error;
        EXPECT_FALSE(result.movedAside.empty());
        // Exactly one entry may be set aside, and it must be the one the result names.
        EXPECT_EQ(Aside(), std::vector<fs::path>{result.movedAside});
        if (regular) {
            EXPECT_EQ(fs::file_size(result.movedAside), sizeBefore);  // moved, not rewritten
        }
        EXPECT_GT(Engine::Log::Count(Engine::LogType::Error), errorsBefore);
        EXPECT_EQ(store.Keys().size(), hadCopy ? 400u : 0u);
        EXPECT_EQ(result.restoredFrom.empty(), !hadCopy) << result.restoredFrom;
        if (hadCopy) {
            EXPECT_EQ(store.GetString("key399"), std::string(100, 'v'));
        }
        // The replacement must be a working store, not just an object that answers reads: it has
        // to save, close and open again.
        store.SetInt("fresh", 1);
        ASSERT_TRUE(store.Save());
        store.Close();
        ASSERT_TRUE(store.Open(dir.Path()));
        EXPECT_EQ(store.GetInt("fresh", 0), 1);
    }
}

namespace {
// True when some file of `dir` has been moved aside.
bool AnythingMovedAside(const fs::path& dir) {
    // Looks for a looser mark than Aside does and does not skip journals, so a journal moved on
    // its own is noticed too.
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find("damaged") != std::string::npos)
            return true;
    return false;
}

// Opens a store whose file is read-only and answers what went wrong, empty when all held.
std::string CheckReadOnlyFile(const fs::path& dir) {
    // Answers with text instead of using test assertions because it may run in a forked child,
    // where a recorded failure would be lost. It expects a closed store holding "kept" = 1.
    const fs::path file = dir / PreferenceStore::kFileName;
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    PreferenceStore store;
    auto result = store.Open(dir);
    if (result.ok)
        return "a read-only file was opened for writing";
    if (result.error.find("read-only") == std::string::npos)
        return "the error does not say read-only: " + result.error;
    if (AnythingMovedAside(dir))
        return "a read-only file was moved aside";
    // The refusal must not be final: once the file is writable, the same object has to open it and
    // find the old value.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    if (!store.Open(dir))
        return "the file did not open once writable again";
    if (store.GetInt("kept", 0) != 1)
        return "the value was lost";
    return {};
}

// Permissions do not bind root, so as root `check` runs in a child that has become nobody and owns
// `dir`. The answer is `check`'s: empty when all held.
std::string CheckAsOrdinaryUser(const fs::path& dir,
                                const std::function<std::string(const fs::path&)>& check) {
    if (::geteuid() != 0)
        return check(dir);
    constexpr uid_t kNobody = 65534;
    // Ownership is handed over while the process is still root. The iterator does not visit dir
    // itself, so the folder gets its own chown below; without it the child could not change the
    // folder's permissions.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (::chown(entry.path().c_str(), kNobody, kNobody) != 0)
            return "cannot hand the test files to nobody";
    if (::chown(dir.c_str(), kNobody, kNobody) != 0)
        return "cannot hand the test folder to nobody";
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "no pipe";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The group is changed first, because after setuid the process no longer has the right to
        // change it.
        std::string problem =
            (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) ? check(dir) : "cannot become nobody";
        [[maybe_unused]] auto written = ::write(pipeEnds[1], problem.data(), problem.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string problem;
    char buffer[256];
    // Reading ends when the last write end is closed, which is why the parent has closed its own
    // copy first. Reading before waitpid also keeps a child with a long message from blocking on a
    // full pipe.
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        problem.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that died by a signal may have sent nothing, and an empty answer means success, so
    // that case gets a message of its own.
    return WIFEXITED(status) ? problem : "the child did not finish";
}

using testing_support::ReadFile;

// Bounds the wait for a file that stays locked for the whole attempt, so the tests that expect a
// refusal do not sit through the store's usual timeout.
constexpr std::chrono::milliseconds kShortWait{50};
}  // namespace

TEST_F(PreferenceStoreTest, AReadOnlyFileIsReportedAndLeftAlone) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        store.SetInt("kept", 1);
    }
    EXPECT_EQ(CheckAsOrdinaryUser(dir.Path(), CheckReadOnlyFile), "");
}

TEST_F(PreferenceStoreTest, ARowThatDoesNotFitItsTypeIsReportedAndKeptNeverOverwritten) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        store.SetInt("good", 1);
    }
    // Two rows contradict their type: 'abc' is not a number, and 4294967296 is 2^32, past the
    // 32-bit maximum of 2147483647. The float row holding the integer 3 is acceptable, because a
    // whole number converts to 3.0f.
    RunSql(
        "INSERT INTO prefs VALUES ('text as int', 'int', 'abc'), ('too big', 'int', 4294967296), "
        "('whole float', 'float', 3)");
    fs::remove(CopyFile());  // as a store written before it had one: the file alone is the truth
    {
        auto errorsBefore = Engine::Log::Count(Engine::LogType::Error);
        PreferenceStore store;
        auto result = store.Open(dir.Path());
        ASSERT_TRUE(result);
        EXPECT_TRUE(result.movedAside.empty());
        // One error for each unfit row and none for the whole float.
        EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errorsBefore + 2);
        EXPECT_EQ(store.GetInt("good", 0), 1);
        EXPECT_FALSE(store.HasKey("text as int"));
        EXPECT_FALSE(store.HasKey("too big"));
        EXPECT_EQ(store.GetFloat("whole float", 0), 3.0f);
        store.SetInt("text as int", 5);  // the damaged row moves to a name of its own first
        store.DeleteKey("too big");      // a key the store does not hold: the damaged row stays
        ASSERT_TRUE(store.Save());
    }
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // quote() puts text in quotation marks and leaves numbers bare, so the text 'abc' can be told
    // from a number in the listing.
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT key, quote(value) FROM prefs ORDER BY key", -1, &statement,
                                 nullptr),
              SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + "=" +
                       reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
    sqlite3_finalize(statement);
    sqlite3_close(database);
    // Four rows existed before the save. Writing 5 under "text as int" adds a fifth, because the
    // damaged row is renamed instead of replaced.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], "good=1");
    EXPECT_EQ(rows[1], "text as int=5");
    // What follows the mark in the new name is left open; the test fixes the prefix and the
    // untouched value.
    EXPECT_EQ(rows[2].rfind("text as int.damaged-", 0), 0u) << rows[2];
    EXPECT_EQ(rows[2].substr(rows[2].find('=')), "='abc'");
    EXPECT_EQ(rows[3], "too big=4294967296");

    // A row kept aside was reported when it was found: reopening says nothing more.
    auto errorsBefore = Engine::Log::Count(Engine::LogType::Error);
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.Path()));
    EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errorsBefore + 1);  // "too big" alone
    EXPECT_EQ(store.GetInt("text as int", 0), 5);
}

// A store that is only unavailable (another process holds it, its journal cannot be opened) is
// reported, and the file is neither moved nor changed; once the fault is gone the progress is there.
TEST_F(PreferenceStoreTest, AFileThatIsOnlyUnavailableIsReportedAndLeftAsItWas) {
    struct Case {
        const char* name;
        // The pointer serves as a scope guard: holding it keeps the fault in place, and letting go
        // of it undoes the fault.
        std::function<std::shared_ptr<void>(PreferenceStoreTest&)> fault;  // undone when released
    };
    const Case cases[] = {
        {"another process holds it in exclusive locking mode",
         [](PreferenceStoreTest& test) -> std::shared_ptr<void> {
             // In exclusive locking mode SQLite keeps its lock after COMMIT, so the file stays
             // held although no transaction is open.
             return std::make_shared<StoreHolder>(
                 test.File(),
                 "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT; SELECT * FROM prefs");
         }},
        {"a directory in the journal's place",
         [](PreferenceStoreTest& test) -> std::shared_ptr<void> {
             fs::path wal = test.File();
             wal += "-wal";
             fs::create_directory(wal);
             // A shared_ptr built from nullptr with a deleter still runs that deleter on release,
             // so no object is needed to get the directory removed.
             return std::shared_ptr<void>(nullptr, [wal](void*) { fs::remove(wal); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            fs::remove_all(entry.path());
        {
            PreferenceStore store;
            ASSERT_TRUE(store.Open(dir.Path()));
            store.SetInt("kept", 7);
        }
        // Taken after the store has closed and before the fault begins, as the state that the
        // refused Open must leave byte for byte.
        const std::string bytes = ReadFile(File());
        {
            // Declared before the store so that it is released after it: the store is destroyed
            // while the fault still stands, and its destruction must do no harm either.
            auto fault = c.fault(*this);
            PreferenceStore store;
            store.SetBusyTimeout(kShortWait);
            auto result = store.Open(dir.Path());
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.failure, Engine::PrefsOpenResult::Failure::Unavailable);
            EXPECT_NE(result.error.find("nothing was changed"), std::string::npos) << result.error;
            EXPECT_TRUE(result.movedAside.empty());
            EXPECT_FALSE(AnythingMovedAside(dir.Path()));
            EXPECT_FALSE(store.IsPersistent());
            EXPECT_EQ(ReadFile(File()), bytes);
        }
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        EXPECT_EQ(store.GetInt("kept", 0), 7);
    }
}

// One bit of the key inside its table row: the row no longer matches the key's index. The full check
// at open sees it, so the file is damage (moved aside as found) instead of a silent fresh start.
// The first letter of `key` changed in the table's page (not the index's), so the file fails its
// integrity check while every row can still be read; returns the file's new bytes.
std::string PreferenceStoreTest::FlipKeyInItsRowAlone(const std::string& key) const {
    sqlite3* database = nullptr;
    EXPECT_EQ(sqlite3_open_v2(File().c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // The name picks out the table alone; the index behind its primary key is listed under a name
    // of its own. The file must belong to a closed store, so that the rows are in it and not in a
    // journal.
    EXPECT_EQ(sqlite3_prepare_v2(database, "SELECT rootpage FROM sqlite_master WHERE name = 'prefs'", -1,
                                 &statement, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
    const int tablePage = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(database);
    std::string bytes = ReadFile(File());
    constexpr std::size_t kPageSize = 4096;
    // SQLite numbers pages from 1, so page 1 starts at byte 0 and page 2 at byte 4096.
    const std::size_t pageStart = static_cast<std::size_t>(tablePage - 1) * kPageSize;
    const std::size_t at = bytes.find(key, pageStart);
    // The search may run on past the table's page and hit the index's copy of the key, which would
    // defeat the purpose. This holds for small stores, whose rows fit on the table's root page.
    EXPECT_LT(at, pageStart + kPageSize);
    // Flipping the lowest bit turns 'P' (0x50) into 'Q' (0x51) and 'r' (0x72) into 's' (0x73). The
    // length stays the same, so the row can still be parsed.
    bytes[at] ^= 0x01;
    WriteFile(bytes);
    return bytes;
}

TEST_F(PreferenceStoreTest, AKeyChangedInItsRowAloneIsFoundAtOpen) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        store.SetString("PlayerData", "{\"level\":41}");
        store.SetInt("Other", 3);
    }
    const std::string bytes = FlipKeyInItsRowAlone("PlayerData");  // "QlayerData" in the row alone

    auto errorsBefore = Engine::Log::Count(Engine::LogType::Error);
    PreferenceStore store;
    auto result = store.Open(dir.Path());
    ASSERT_TRUE(result) << result.error;
    ASSERT_FALSE(result.movedAside.empty());
    // The file set aside must equal the damaged bytes, so nothing was repaired or rewritten before
    // the move.
    EXPECT_EQ(ReadFile(result.movedAside), bytes);
    EXPECT_GT(Engine::Log::Count(Engine::LogType::Error), errorsBefore);
    // "PlayerData" comes back under its right name, which shows that the keys were taken from the
    // copy and not from the altered row.
    EXPECT_EQ(store.Keys(), (std::vector<std::string>{"Other", "PlayerData"}));
    EXPECT_EQ(store.GetString("PlayerData"), "{\"level\":41}");
    EXPECT_NE(result.restoredFrom.find("second copy"), std::string::npos) << result.restoredFrom;
}

// The second copy and the SQLite file stand in for each other: a row damaged inside a sound file is
// taken from the copy; a damaged copy is kept aside and written anew; an older copy (a kill between
// the commit and the copy's write) gives way to the file; with no copy a damaged file gives what can
// still be read of it; a store deleted by hand starts afresh whatever the copy holds.
TEST_F(PreferenceStoreTest, TheSecondCopyStandsInForADamagedFileAndViceVersa) {
    // Starts each scenario from an empty folder and commits twice, so the file and its copy both
    // end with "second" and count 1. A result of "first" would mean that an outdated state was
    // used.
    auto saveTwice = [&] {
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            fs::remove_all(entry.path());
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        store.SetString("record", "first");
        store.SetInt("count", 1);
        ASSERT_TRUE(store.Save());
        store.SetString("record", "second");
        ASSERT_TRUE(store.Save());
    };
    // Uses EXPECT because ASSERT cannot leave a function that returns a value.
    auto open = [&](PreferenceStore& store) {
        auto result = store.Open(dir.Path());
        EXPECT_TRUE(result) << result.error;
        return result;
    };
    {
        SCOPED_TRACE("a row changed inside a sound file");
        saveTwice();
        // The statement is valid SQL and the file stays structurally sound, so an integrity check
        // passes; the difference from the second copy is what gives the change away.
        RunSql("UPDATE prefs SET value = 'forged' WHERE key = 'record'");
        PreferenceStore store;
        auto result = open(store);
        EXPECT_TRUE(result.movedAside.empty());
        EXPECT_NE(result.restoredFrom.find("second copy"), std::string::npos);
        EXPECT_EQ(store.GetString("record"), "second");
        store.Close();
        // The first Open must have put the restored value back into the file, or the second one
        // would find the same difference and report it again.
        auto again = open(store);
        EXPECT_TRUE(again.restoredFrom.empty()) << "reported once";
        EXPECT_EQ(store.GetString("record"), "second");
    }
    {
        SCOPED_TRACE("a damaged copy");
        saveTwice();
        std::string copy = ReadFile(CopyFile());
        // Changes one bit in the middle of the copy, so its length and both ends look right and
        // the content itself has to be checked.
        copy[copy.size() / 2] ^= 0x10;
        { std::ofstream(CopyFile(), std::ios::binary | std::ios::trunc) << copy; }
        auto errorsBefore = Engine::Log::Count(Engine::LogType::Error);
        PreferenceStore store;
        auto result = open(store);
        EXPECT_TRUE(result.restoredFrom.empty());
        EXPECT_EQ(store.GetString("record"), "second");
        EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errorsBefore + 1);
        EXPECT_EQ(Aside().size(), 1u) << "the damaged copy is kept aside";
        store.Close();
        fs::remove(File());  // the file lost: the rewritten copy alone must serve (as damage would)
        // A file must be present here: a missing one means the store was deleted by hand and would
        // start empty. An unreadable one sends the store to its copy, which proves that the copy
        // was written anew.
        WriteFile("not a store");
        auto restored = open(store);
        EXPECT_EQ(store.GetString("record"), "second");
    }
    {
        // A kill while the copy was written leaves its temporary half written; the copy beside it is
        // whole and serves, and the next write replaces the temporary.
        SCOPED_TRACE("a kill during the copy's write");
        saveTwice();
        fs::path temporary = CopyFile();
        temporary += ".writing";
        const std::string copy = ReadFile(CopyFile());
        { std::ofstream(temporary, std::ios::binary) << copy.substr(0, copy.size() / 2); }
        // Makes the file differ, so that the store has to turn to the copy; otherwise the
        // half-written temporary might go unnoticed.
        RunSql("UPDATE prefs SET value = 'forged' WHERE key = 'record'");
        PreferenceStore store;
        auto result = open(store);
        EXPECT_NE(result.restoredFrom.find("second copy"), std::string::npos);
        EXPECT_EQ(store.GetString("record"), "second");
        EXPECT_FALSE(fs::exists(temporary));
    }
    {
        SCOPED_TRACE("an older copy");
        saveTwice();
        // Keeps the copy as of "second", then saves "third" and puts the old copy back, which is
        // the state left by a kill between the commit and the copy's write.
        const std::string older = ReadFile(CopyFile());
        {
            PreferenceStore store;
            open(store);
            store.SetString("record", "third");
            ASSERT_TRUE(store.Save());
        }
        { std::ofstream(CopyFile(), std::ios::binary | std::ios::trunc) << older; }
        PreferenceStore store;
        auto result = open(store);
        EXPECT_TRUE(result.restoredFrom.empty());
        // Here too the file and the copy disagree, as with the forged row, but the file's value
        // came from a later save and must win.
        EXPECT_EQ(store.GetString("record"), "third");
    }
    {
        SCOPED_TRACE("no copy, a damaged file");
        saveTwice();
        // With the copy in place the store would be restored from it, and the reading of rows from
        // the damaged file would not be reached.
        fs::remove(CopyFile());
        FlipKeyInItsRowAlone("record");  // "secord": the check fails, the rows can still be read
        PreferenceStore store;
        auto result = open(store);
        EXPECT_FALSE(result.movedAside.empty());
        EXPECT_NE(result.restoredFrom.find("damaged file"), std::string::npos) << result.restoredFrom;
        EXPECT_EQ(store.GetInt("count"), 1);
        // Rows are salvaged as they stand, so the value is found under the altered key; the
        // untouched "count" comes through unchanged.
        EXPECT_EQ(store.GetString("secord"), "second");
    }
    {
        SCOPED_TRACE("the store deleted by hand");
        saveTwice();
        // Removes the database and leaves the second copy, which must not bring the deleted values
        // back.
        fs::remove(File());
        PreferenceStore store;
        auto result = open(store);
        EXPECT_TRUE(result.restoredFrom.empty());
        EXPECT_TRUE(store.Keys().empty());
        store.Close();  // nothing was written: the next start must still start afresh
        auto again = open(store);
        EXPECT_TRUE(again.restoredFrom.empty());
        EXPECT_TRUE(store.Keys().empty());
    }
}

// The open store holds its file: another process can neither write nor read it, and the write-ahead
// journal has no shared-memory file that could be mapped.
TEST_F(PreferenceStoreTest, AnOpenStoreKeepsEveryOtherConnectionOut) {
    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.Path()));
    store.SetInt("level", 1);
    ASSERT_TRUE(store.Save());
    // The first statement asks for a write lock and the second just reads. Both must fail, since a
    // lock that merely stopped writers would still let the SELECT through.
    for (const char* sql :
         {"BEGIN IMMEDIATE; INSERT INTO prefs VALUES ('other', 'int', 1)", "SELECT * FROM prefs"})
        EXPECT_THROW(StoreHolder(File(), sql), std::runtime_error) << sql;
    fs::path shm = File();
    shm += "-shm";
    EXPECT_FALSE(fs::exists(shm));
    // The rejected connections must not have disturbed the store, which goes on to save and reopen
    // with its own data.
    store.SetInt("level", 2);
    EXPECT_TRUE(store.Save());
    store.Close();
    ASSERT_TRUE(store.Open(dir.Path()));
    EXPECT_EQ(store.GetInt("level", 0), 2);
    EXPECT_FALSE(store.HasKey("other"));
}

// A disk that fills up: the process may write no file past a small size. The save fails at once and
// the next ones of the run back off; the last save of a run is tried all the same.
TEST_F(PreferenceStoreTest, ASaveOnAFullDiskFailsAndTheStoreKeepsItsLastSave) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        store.SetString("progress", "saved");
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of killing
        PreferenceStore store;
        store.SetBusyTimeout(kShortWait);
        if (!store.Open(dir.Path()))
            _exit(1);
        // Set after Open, so that the limit hits the save and not the opening. The value below is
        // 256 KB against a limit of 64 KB, so it cannot fit. The limit applies to the child alone;
        // the parent later opens the file without it.
        rlimit limit{64 * 1024, RLIM_INFINITY};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        store.SetString("progress", std::string(256 * 1024, 'x'));
        // Counted after Open so that the steps below measure saves: the failed save adds one
        // error, the held-back one adds none, and the forced one adds a second.
        auto errors = Engine::Log::Count(Engine::LogType::Error);
        bool saved = store.Save();
        std::string error = store.LastSaveError();
        if (saved || error.empty())
            _exit(saved ? 2 : 3);
        // The next saves of the run back off rather than try (and fail) again at once, but the last
        // save of a run is always tried.
        if (store.Save() || Engine::Log::Count(Engine::LogType::Error) != errors + 1)
            _exit(4);
        // SaveTiming::Now overrides the back-off. The new error in the log proves that the save
        // was really tried, as its false result alone would look the same as being held back.
        if (store.Save(PreferenceStore::SaveTiming::Now) ||
            Engine::Log::Count(Engine::LogType::Error) != errors + 2)
            _exit(5);
        // An ordinary Close would try to save the oversized value again; this gives it up.
        store.CloseWithoutSaving();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1: did not open, 2: reported a save, 3: no error, 4: no back-off, 5: the last save not tried";
    PreferenceStore store;
    auto result = store.Open(dir.Path());
    ASSERT_TRUE(result) << result.error;
    EXPECT_TRUE(result.movedAside.empty());
    // The failed saves must leave the earlier commit whole, with no part of the large value in its
    // place.
    EXPECT_EQ(store.GetString("progress", ""), "saved");
}

// Journal files that cannot be written: the store either refuses to open or refuses the save, and
// says so; it never reports a save that did not happen, and it moves nothing.
TEST_F(PreferenceStoreTest, ReadOnlyJournalFilesAreReportedNotTakenForASave) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        store.SetInt("kept", 1);
    }
    // The journal files of a store that another program left open.
    StoreHolder reader(File(), "PRAGMA journal_mode = WAL; SELECT * FROM prefs");
    // The reader above stays alive to the end of the test, because SQLite deletes both journal
    // files when the last connection closes.
    fs::path wal = File(), shm = File();
    wal += "-wal";
    shm += "-shm";
    ASSERT_TRUE(fs::exists(wal) && fs::exists(shm));
    EXPECT_EQ(CheckAsOrdinaryUser(dir.Path(),
                                  [&](const fs::path& folder) -> std::string {
                                      // Done inside the check, after any switch to the ordinary
                                      // user, who owns the files by then and is bound by the
                                      // permissions.
                                      fs::permissions(wal, fs::perms::owner_read);
                                      fs::permissions(shm, fs::perms::owner_read);
                                      PreferenceStore store;
                                      store.SetBusyTimeout(kShortWait);
                                      auto result = store.Open(folder);
                                      if (AnythingMovedAside(folder))
                                          return "a file was moved aside";
                                      // Either outcome is acceptable, depending on whether the
                                      // journal files are needed at opening or first at the save.
                                      // A refusal must be of the Unavailable kind, so that the
                                      // file is not taken for damaged.
                                      if (!result.ok)
                                          return result.failure ==
                                                         Engine::PrefsOpenResult::Failure::Unavailable
                                                     ? ""
                                                     : "refused for the wrong reason: " + result.error;
                                      store.SetInt("kept", 2);
                                      // Save must answer false and also leave a reason, so the
                                      // caller has something to show.
                                      if (store.Save())
                                          return "a save into read-only journal files was reported done";
                                      return store.LastSaveError().empty() ? "no reason given" : "";
                                  }),
              "");
}

TEST_F(PreferenceStoreTest, AReadOnlyDataFolderIsNamedAsSuch) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        store.SetInt("kept", 1);
    }
    EXPECT_EQ(CheckAsOrdinaryUser(dir.Path(),
                                  [](const fs::path& folder) -> std::string {
                                      // Read and execute let the folder be listed and its files be
                                      // reached, but nothing can be created or renamed in it.
                                      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                                      PreferenceStore store;
                                      auto result = store.Open(folder);
                                      // Restored before the first return, so that no outcome
                                      // leaves behind a folder that cannot be cleaned up.
                                      fs::permissions(folder, fs::perms::owner_all);
                                      if (result.ok)
                                          return "opened in a read-only folder";
                                      if (result.error.find("folder") == std::string::npos &&
                                          result.error.find("directory") == std::string::npos)
                                          return "the error does not name the folder: " + result.error;
                                      if (result.error.find("read-only") == std::string::npos)
                                          return "the error does not say read-only: " + result.error;
                                      return AnythingMovedAside(folder) ? "a file was moved aside" : "";
                                  }),
              "");
}

TEST_F(PreferenceStoreTest, AnEmptyDataDirectoryIsRefused) {
    PreferenceStore store;
    // An empty path joined to a file name is relative to the working directory, so accepting it
    // could put the store wherever the program was started.
    auto result = store.Open("");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("empty"), std::string::npos) << result.error;
    EXPECT_FALSE(store.IsPersistent());
}

// Kills at random moments of the very first start leave no store or a whole one, never a file that
// the next start would take for damage.
TEST_F(PreferenceStoreTest, AKillDuringTheFirstStartLeavesNoStoreOrAWholeOne) {
    // Kills spread over the time one first start takes in this build, from its fork on.
    auto firstStart = [&] {
        auto started = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child == 0) {
            PreferenceStore store;
            _exit(store.Open(dir.Path()) ? 0 : 1);
        }
        waitpid(child, nullptr, 0);
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                     started);
    };
    const auto span = firstStart();
    // The fixed seed repeats the same sequence of draws, though the delays still scale with the
    // measured span.
    std::mt19937 random(17);
    int whole = 0, none = 0;
    for (int cycle = 0; cycle < 60; ++cycle) {
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            fs::remove_all(entry.path());
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PreferenceStore store;
            store.Open(dir.Path());
            // Keeps the child alive with its store open, so that the kill is what ends it even
            // when the start has already finished.
            for (;;)
                pause();
        }
        // Sleeps from 0 to span inclusive: with a span of 20000 microseconds the remainder of
        // 20001 gives 0 to 20000. The added one also avoids a division by zero.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % (span.count() + 1)));
        kill(child, SIGKILL);
        // Waits until the child is gone, so that its lock on the file has been released before the
        // parent opens the folder.
        waitpid(child, nullptr, 0);
        // Counted before the parent's own Open, which creates the file if it is missing.
        fs::exists(File()) ? ++whole : ++none;
        auto errorsBefore = Engine::Log::Count(Engine::LogType::Error);
        PreferenceStore store;
        auto result = store.Open(dir.Path());
        ASSERT_TRUE(result) << result.error;
        EXPECT_TRUE(result.movedAside.empty()) << "cycle " << cycle;
        EXPECT_EQ(Engine::Log::Count(Engine::LogType::Error), errorsBefore) << "cycle " << cycle;
        store.SetInt("next", 1);
        EXPECT_TRUE(store.Save());
    }
    // Both outcomes must have occurred, or the kills all fell on one side of the file's creation
    // and the run proved little.
    EXPECT_GT(whole, 0);
    EXPECT_GT(none, 0);
}

TEST_F(PreferenceStoreTest, PlayerPrefsIsInMemoryUntilOpened) {
    // PlayerPrefs is shared by the whole process, so the test first puts it into a known empty
    // state.
    Engine::PlayerPrefs::UseInMemory();
    Engine::PlayerPrefs::SetInt("a", 1);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("a", 0), 1);
    EXPECT_FALSE(Engine::PlayerPrefs::Store().IsPersistent());
    ASSERT_TRUE(Engine::PlayerPrefs::Open(dir.Path()));
    // Opening a folder replaces the values held in memory; they are not carried over into the
    // file.
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("a"));
    Engine::PlayerPrefs::SetString("b", "x");
    // No Save comes before this, so the value found after reopening was written by Close.
    Engine::PlayerPrefs::Close();
    ASSERT_TRUE(Engine::PlayerPrefs::Open(dir.Path()));
    EXPECT_EQ(Engine::PlayerPrefs::GetString("b", ""), "x");
    // Detaches the shared store from this test's folder, so that later tests in the same process
    // do not go on writing there.
    Engine::PlayerPrefs::UseInMemory();
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("b"));
}

}  // namespace
