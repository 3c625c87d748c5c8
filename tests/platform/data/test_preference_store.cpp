#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/data/PreferenceStore.h"
#include "tests/platform/data/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Engine::PreferenceStore;
using testing_support::TempDir;

class PreferenceStoreTest : public ::testing::Test {
public:
    void SetUp() override { Engine::Log::SetConsoleEnabled(false); }
    fs::path File() const { return dir.Path() / PreferenceStore::kFileName; }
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
    PreferenceStore store;
    store.SetInt("i", -5);
    store.SetFloat("f", 0.25f);
    store.SetString("s", "text");
    EXPECT_EQ(store.GetInt("i", 1), -5);
    EXPECT_EQ(store.GetFloat("f", 1), 0.25f);
    EXPECT_EQ(store.GetString("s", "d"), "text");
    EXPECT_EQ(store.GetInt("s", 9), 9);
    EXPECT_EQ(store.GetString("i", "d"), "d");
    EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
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
        store.SetFloat("float", 0.1f);
        store.SetString("string", "Grüße");
        store.SetString("gone", "x");
        ASSERT_TRUE(store.Save());
        store.DeleteKey("gone");
        store.SetInt("int", -7);
        ASSERT_TRUE(store.Save());
    }
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open_v2(File().c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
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
    EXPECT_EQ(rows, (std::vector<std::string>{"float float real", "int int integer", "string string text"}));

    PreferenceStore store;
    ASSERT_TRUE(store.Open(dir.Path()));
    EXPECT_EQ(store.GetInt("int", 0), -7);
    EXPECT_EQ(store.GetFloat("float", 0), 0.1f);
    EXPECT_EQ(store.GetString("string", ""), "Grüße");
    EXPECT_FALSE(store.HasKey("gone"));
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
    first.SetInt("kept", 1);
    PreferenceStore second;
    auto result = second.Open(dir.Path());
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("in use by another"), std::string::npos) << result.error;
    EXPECT_FALSE(second.IsPersistent());
    first.Close();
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
        store.SetString("text", std::string(5000, 'x'));
        if (!store.Save())
            _exit(2);
        store.SetInt("unsaved", 1);
        store.SetInt("key0", 100);
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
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

TEST_F(PreferenceStoreTest, AnUnreadableFileIsMovedAsideAndTheStoreStartsEmpty) {
    struct Case {
        const char* name;
        std::function<void(PreferenceStoreTest&)> damage;
    };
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
             test.RunSql("CREATE TABLE prefs (key TEXT PRIMARY KEY, value TEXT)");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            fs::remove_all(entry.path());
        c.damage(*this);
        const bool regular = fs::is_regular_file(File());
        const auto sizeBefore = regular ? fs::file_size(File()) : 0;
        auto errorsBefore = Engine::Log::Count(Engine::LogType::Error);
        PreferenceStore store;
        auto result = store.Open(dir.Path());
        ASSERT_TRUE(result) << result.error;
        EXPECT_FALSE(result.movedAside.empty());
        EXPECT_EQ(Aside(), std::vector<fs::path>{result.movedAside});
        if (regular) {
            EXPECT_EQ(fs::file_size(result.movedAside), sizeBefore);  // moved, not rewritten
        }
        EXPECT_GT(Engine::Log::Count(Engine::LogType::Error), errorsBefore);
        EXPECT_TRUE(store.Keys().empty());
        store.SetInt("fresh", 1);
        ASSERT_TRUE(store.Save());
        store.Close();
        ASSERT_TRUE(store.Open(dir.Path()));
        EXPECT_EQ(store.GetInt("fresh", 0), 1);
    }
}

namespace {
// Opens a store whose file is read-only and answers what went wrong, empty when all held.
std::string CheckReadOnlyFile(const fs::path& dir, const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    PreferenceStore store;
    auto result = store.Open(dir);
    if (result.ok)
        return "a read-only file was opened for writing";
    if (result.error.find("read-only") == std::string::npos)
        return "the error does not say read-only: " + result.error;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find("damaged") != std::string::npos)
            return "a read-only file was moved aside";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    if (!store.Open(dir))
        return "the file did not open once writable again";
    if (store.GetInt("kept", 0) != 1)
        return "the value was lost";
    return {};
}

// Permissions do not bind root, so as root the check runs in a child that has become nobody.
std::string CheckAsOrdinaryUser(const fs::path& dir, const fs::path& file) {
    if (::geteuid() != 0)
        return CheckReadOnlyFile(dir, file);
    constexpr uid_t kNobody = 65534;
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
        std::string problem = (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
                                  ? CheckReadOnlyFile(dir, file)
                                  : "cannot become nobody";
        [[maybe_unused]] auto written = ::write(pipeEnds[1], problem.data(), problem.size());
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::string problem;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        problem.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? problem : "the child did not finish";
}
}  // namespace

TEST_F(PreferenceStoreTest, AReadOnlyFileIsReportedAndLeftAlone) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        store.SetInt("kept", 1);
    }
    EXPECT_EQ(CheckAsOrdinaryUser(dir.Path(), File()), "");
}

TEST_F(PreferenceStoreTest, RowsThatDoNotFitTheirTypeAreSkipped) {
    {
        PreferenceStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        store.SetInt("good", 1);
    }
    RunSql(
        "INSERT INTO prefs VALUES ('text as int', 'int', 'abc'), ('too big', 'int', 4294967296), "
        "('whole float', 'float', 3)");
    PreferenceStore store;
    auto result = store.Open(dir.Path());
    ASSERT_TRUE(result);
    EXPECT_TRUE(result.movedAside.empty());
    EXPECT_EQ(store.GetInt("good", 0), 1);
    EXPECT_FALSE(store.HasKey("text as int"));
    EXPECT_FALSE(store.HasKey("too big"));
    EXPECT_EQ(store.GetFloat("whole float", 0), 3.0f);
}

TEST_F(PreferenceStoreTest, PlayerPrefsIsInMemoryUntilOpened) {
    Engine::PlayerPrefs::UseInMemory();
    Engine::PlayerPrefs::SetInt("a", 1);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("a", 0), 1);
    EXPECT_FALSE(Engine::PlayerPrefs::Store().IsPersistent());
    ASSERT_TRUE(Engine::PlayerPrefs::Open(dir.Path()));
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("a"));
    Engine::PlayerPrefs::SetString("b", "x");
    Engine::PlayerPrefs::Close();
    ASSERT_TRUE(Engine::PlayerPrefs::Open(dir.Path()));
    EXPECT_EQ(Engine::PlayerPrefs::GetString("b", ""), "x");
    Engine::PlayerPrefs::UseInMemory();
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey("b"));
}

}  // namespace
