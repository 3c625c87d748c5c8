#include "platform/data/PreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "platform/core/Log.h"
#include "platform/data/StoreCopy.h"

namespace Engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
    "('int','float','string')), value NOT NULL)";

struct StatementDeleter {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

struct ConnectionDeleter {
    void operator()(sqlite3* database) const { sqlite3_close_v2(database); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionDeleter>;

/// Why a file cannot serve as the store: the text is logged, the file moved aside.
struct Unreadable {
    std::string reason;
};

/// Why a file that may well be healthy cannot be used now: reported, nothing moved or changed.
struct Unavailable {
    std::string reason;
};

std::string LastError(sqlite3* database) {
    return database ? sqlite3_errmsg(database) : "out of memory";
}

/// Only a result that says the file cannot be reached now (busy, locked, cannot open, read-only,
/// permission, I/O, full, out of memory) leaves the file alone. Every other result SQLite gives for a
/// file it has opened (corrupt, not a database, a schema it cannot parse or whose functions it does not
/// know, a header out of range, a failed constraint) comes from the bytes, and so is damage.
bool IsUnavailability(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_NOLFS:
        case SQLITE_PROTOCOL:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

[[noreturn]] void ThrowFor(int code, std::string reason) {
    if (!IsUnavailability(code))
        throw Unreadable{std::move(reason)};
    throw Unavailable{std::move(reason)};
}

Statement Prepare(sqlite3* database, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (int code = sqlite3_prepare_v2(database, sql, -1, &statement, nullptr); code != SQLITE_OK)
        ThrowFor(sqlite3_extended_errcode(database), LastError(database));
    return Statement(statement);
}

/// Runs `sql`; the failure's SQLite code in `code` (SQLITE_OK when it ran), its text in `failure`.
int TryExecute(sqlite3* database, const char* sql, std::string& failure) {
    char* message = nullptr;
    int code = sqlite3_exec(database, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        failure = message ? message : LastError(database);
        code = sqlite3_extended_errcode(database);
    }
    sqlite3_free(message);
    return code;
}

void Execute(sqlite3* database, const char* sql) {
    std::string failure;
    if (int code = TryExecute(database, sql, failure); code != SQLITE_OK)
        ThrowFor(code, failure);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

/// True when the file holds exactly the prefs table (its columns as documented) and nothing else.
bool HasExpectedSchema(sqlite3* database) {
    auto tables = Prepare(database, "SELECT name FROM sqlite_master WHERE type = 'table'");
    bool sawPrefs = false;
    while (sqlite3_step(tables.get()) == SQLITE_ROW) {
        if (ColumnText(tables.get(), 0) != "prefs")
            return false;
        sawPrefs = true;
    }
    if (!sawPrefs)
        return false;
    struct Column {
        const char* name;
        const char* type;
        bool primaryKey;
    };
    constexpr Column kColumns[] = {{"key", "TEXT", true}, {"type", "TEXT", false}, {"value", "", false}};
    auto columns = Prepare(database, "SELECT name, type, \"notnull\", pk FROM pragma_table_info('prefs')");
    std::size_t index = 0;
    while (sqlite3_step(columns.get()) == SQLITE_ROW) {
        if (index >= std::size(kColumns))
            return false;
        const Column& expected = kColumns[index++];
        if (ColumnText(columns.get(), 0) != expected.name || ColumnText(columns.get(), 1) != expected.type ||
            sqlite3_column_int(columns.get(), 2) != 1 ||
            (sqlite3_column_int(columns.get(), 3) != 0) != expected.primaryKey)
            return false;
    }
    return index == std::size(kColumns);
}

/// "20261223-034512" (UTC, now).
std::string UtcStamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    return stamp;
}

constexpr std::string_view kDamagedMark = ".damaged-";

/// "prefs.sqlite3.damaged-20261223-034512" (UTC), with a counter when that name is taken.
fs::path AsideName(const fs::path& path) {
    fs::path base = path;
    base += std::string(kDamagedMark) + UtcStamp();
    fs::path candidate = base;
    std::error_code error;
    for (int counter = 2; fs::exists(fs::symlink_status(candidate, error)); ++counter) {
        candidate = base;
        candidate += "-" + std::to_string(counter);
    }
    return candidate;
}

fs::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

}  // namespace

namespace detail {
struct PrefsDatabase {
    Connection connection;
    Statement upsert;
    Statement remove;
    Statement removeAll;
    Statement keepRowAside;        // renames a damaged row's key so that the key can be written afresh
    std::uint32_t generation = 0;  // the last commit's number: the file's user_version, and the copy's
};
}  // namespace detail

namespace {

using Values = detail::StoreValues;
using KeySet = std::set<std::string, std::less<>>;

/// The name a first start builds the store under before it takes the real one.
fs::path CreationName(const fs::path& path) {
    return WithSuffix(path, ".creating");
}

void RemoveWithJournal(const fs::path& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(WithSuffix(path, "-wal"), ignored);
    fs::remove(WithSuffix(path, "-shm"), ignored);
    fs::remove(WithSuffix(path, "-journal"), ignored);
}

void SyncPath(const fs::path& path, int flags) {
    int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0)
        throw Unavailable{"cannot open " + path.string() + ": " + std::strerror(errno)};
    int synced = ::fsync(descriptor);
    int syncError = errno;
    ::close(descriptor);
    if (synced != 0)
        throw Unavailable{"cannot write " + path.string() + " to disk: " + std::strerror(syncError)};
}

/// The connection keeps its locks until it closes (exclusive locking mode): the store's own lock file
/// already keeps every other game away, so the write-ahead log needs no shared-memory index, and no
/// file is ever mapped into memory (a mapped file that becomes unwritable kills the process).
Connection OpenConnection(const fs::path& path, int flags, std::chrono::milliseconds busyTimeout) {
    sqlite3* raw = nullptr;
    int opened = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
    Connection connection(raw);
    if (opened != SQLITE_OK)
        throw Unavailable{LastError(raw)};
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, static_cast<int>(busyTimeout.count()));
    // Set before the first read, so that write-ahead logging never opens the -shm file.
    Execute(raw, "PRAGMA locking_mode = EXCLUSIVE");
    return connection;
}

/// A file that the system lets us write (checked before opening) and that SQLite still takes as
/// read-only has a header naming a file format SQLite cannot write: that is damage.
[[noreturn]] void ThrowReadOnly(std::string reason) {
    throw Unreadable{"its header is out of range (SQLite takes the writable file as read-only: " + reason +
                     ")"};
}

/// Builds a complete empty store (journal mode and schema) under a temporary name, makes it durable
/// and renames it to `path`: a kill at any moment leaves no store or a whole one, never a file
/// without its table. A temporary left by an earlier kill is thrown away first.
void CreateStore(const fs::path& path, std::chrono::milliseconds busyTimeout) {
    const fs::path building = CreationName(path);
    RemoveWithJournal(building);
    // A first start that fails (a full disk, say) leaves nothing behind.
    struct RemoveUnlessRenamed {
        const fs::path& building;
        ~RemoveUnlessRenamed() { RemoveWithJournal(building); }
    } cleanup{building};
    {
        Connection connection =
            OpenConnection(building, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, busyTimeout);
        Execute(connection.get(), "PRAGMA journal_mode = WAL");
        Execute(connection.get(), "PRAGMA synchronous = FULL");
        Execute(connection.get(), kSchema);
        // Closing the last connection copies the journal into the file and removes it.
    }
    SyncPath(building, O_RDONLY);
    std::error_code error;
    fs::rename(building, path, error);
    if (error)
        throw Unavailable{"cannot rename " + building.string() + " to " + path.filename().string() + ": " +
                          error.message()};
    SyncPath(path.parent_path(), O_RDONLY | O_DIRECTORY);
}

/// The value of a row read as (key, type, value), none when the value does not fit its type.
std::optional<std::variant<std::int32_t, float, std::string>> RowValue(sqlite3_stmt* row) {
    const std::string type = ColumnText(row, 1);
    const int storage = sqlite3_column_type(row, 2);
    if (type == "int" && storage == SQLITE_INTEGER) {
        const sqlite3_int64 number = sqlite3_column_int64(row, 2);
        if (number >= std::numeric_limits<std::int32_t>::min() &&
            number <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(number);
    } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
        return static_cast<float>(sqlite3_column_double(row, 2));
    } else if (type == "string" && storage == SQLITE_TEXT) {
        return ColumnText(row, 2);
    }
    return std::nullopt;
}

/// Opens `path` as the store's database and loads its rows into `values`, the keys of rows whose
/// value does not fit their type into `damaged`. Throws Unreadable when the file is damaged and
/// Unavailable when it cannot be used now; a missing file is created first (`created`).
std::unique_ptr<detail::PrefsDatabase> OpenDatabase(const fs::path& path,
                                                    std::chrono::milliseconds busyTimeout, Values& values,
                                                    KeySet& damaged, bool& created) {
    std::error_code error;
    auto status = fs::symlink_status(path, error);
    created = !fs::exists(status);
    if (!created && !fs::is_regular_file(status))
        throw Unreadable{"not a regular file"};
    if (created)
        CreateStore(path, busyTimeout);
    // A file or medium that cannot be written is told apart before SQLite opens it read-only.
    struct statvfs medium {};
    if ((::statvfs(path.c_str(), &medium) == 0 && (medium.f_flag & ST_RDONLY) != 0) ||
        ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
        throw Unavailable{"the file is read-only"};

    Connection connection = OpenConnection(path, SQLITE_OPEN_READWRITE, busyTimeout);
    sqlite3* raw = connection.get();

    // The file is checked before anything is written to it, so that a file which is not ours is
    // moved aside exactly as it was found. Closing a connection normally copies the write-ahead
    // journal into the file, so until the file has passed, closing must not. The full check compares
    // every index with its table: a key changed in its row alone would otherwise hide the row from
    // the index that reads and writes use.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    {
        auto check = Prepare(raw, "PRAGMA integrity_check");
        int step = sqlite3_step(check.get());
        if (step != SQLITE_ROW)
            ThrowFor(sqlite3_extended_errcode(raw), "its integrity check stopped: " + LastError(raw));
        if (std::string verdict = ColumnText(check.get(), 0); verdict != "ok")
            throw Unreadable{"failed its integrity check: " + verdict};
    }
    if (!HasExpectedSchema(raw))
        throw Unreadable{"holds another schema"};
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    // From here on the file is ours: failing to write it is reported and the file left alone. A write
    // transaction begun (within the busy timeout) and rolled back proves, before the player plays,
    // that the saves can be written; the exclusive lock it takes is kept until the store closes.
    if (sqlite3_db_readonly(raw, "main") == 1)
        ThrowReadOnly("the file is read-only");
    Execute(raw, "PRAGMA journal_mode = WAL");
    Execute(raw, "PRAGMA synchronous = FULL");
    {
        std::string failure;
        if (int code = TryExecute(raw, "BEGIN IMMEDIATE", failure); code != SQLITE_OK) {
            if ((code & 0xff) == SQLITE_READONLY)
                ThrowReadOnly(failure);
            ThrowFor(code, "it cannot be written: " + failure);
        }
        Execute(raw, "ROLLBACK");
    }

    auto rows =
        Prepare(raw, "SELECT key, type, value FROM prefs INDEXED BY sqlite_autoindex_prefs_1 ORDER BY key");
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        std::string key = ColumnText(rows.get(), 0);
        if (auto value = RowValue(rows.get())) {
            values.insert_or_assign(std::move(key), std::move(*value));
            continue;
        }
        const std::string type = ColumnText(rows.get(), 1);
        // A row kept aside earlier was reported when it was found.
        if (key.find(kDamagedMark) == std::string::npos)
            Log::Error("Preference store: the row of key " + key +
                       " holds a value that does not fit its type " + type +
                       "; it is left out and kept in the file");
        damaged.insert(std::move(key));
    }
    if (step != SQLITE_DONE)
        ThrowFor(sqlite3_extended_errcode(raw), LastError(raw));

    auto database = std::make_unique<detail::PrefsDatabase>();
    {
        auto version = Prepare(raw, "PRAGMA user_version");
        if (sqlite3_step(version.get()) != SQLITE_ROW)
            ThrowFor(sqlite3_extended_errcode(raw), LastError(raw));
        database->generation = static_cast<std::uint32_t>(sqlite3_column_int64(version.get(), 0));
    }
    database->upsert =
        Prepare(raw,
                "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
    database->remove = Prepare(raw, "DELETE FROM prefs WHERE key = ?1");
    database->removeAll = Prepare(raw, "DELETE FROM prefs");
    database->keepRowAside = Prepare(raw, "UPDATE prefs SET key = ?2 WHERE key = ?1");
    database->connection = std::move(connection);
    return database;
}

/// What can still be read from a damaged store (moved aside to `damaged`): the rows SQLite hands out
/// before it stops, each only when its value fits its type. Read without locks or writes, so the file
/// stays exactly as it was found.
Values SalvageRows(const fs::path& damaged) {
    Values values;
    sqlite3* raw = nullptr;
    const std::string uri = "file:" + damaged.string() + "?mode=ro&immutable=1";
    Connection connection(nullptr);
    if (sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        connection.reset(raw);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT key, type, value FROM prefs", -1, &rows, nullptr) == SQLITE_OK) {
            Statement statement(rows);
            while (sqlite3_step(rows) == SQLITE_ROW) {
                std::string key = ColumnText(rows, 0);
                if (key.find(kDamagedMark) == std::string::npos)
                    if (auto value = RowValue(rows))
                        values.insert_or_assign(std::move(key), std::move(*value));
            }
        }
    } else {
        sqlite3_close_v2(raw);
    }
    return values;
}

/// Moves the unreadable store and its journal out of the way. Throws std::system_error on failure.
fs::path MoveAside(const fs::path& path) {
    fs::path aside = AsideName(path);
    fs::rename(path, aside);
    std::error_code ignored;
    // A journal (write-ahead or rollback) belongs to the file it was written for, and left beside a new
    // store SQLite would replay it there; the shared-memory index is rebuilt from the log and can go.
    for (const char* journal : {"-wal", "-journal"})
        if (fs::exists(WithSuffix(path, journal), ignored))
            fs::rename(WithSuffix(path, journal), WithSuffix(aside, journal), ignored);
    fs::remove(WithSuffix(path, "-shm"), ignored);
    return aside;
}

}  // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::~PreferenceStore() {
    Close();
}

PrefsOpenResult PreferenceStore::Open(const fs::path& dataDir) {
    Close();
    PrefsOpenResult result;
    auto fail = [&](PrefsOpenResult::Failure failure, std::string message) {
        Log::Error(message);
        result.ok = false;
        result.failure = failure;
        result.error = std::move(message);
        return result;
    };
    using Failure = PrefsOpenResult::Failure;

    if (dataDir.empty())
        return fail(Failure::Unavailable, "The data directory is empty; give a folder");
    std::error_code error;
    fs::create_directories(dataDir, error);
    if (error)
        return fail(Failure::Unavailable,
                    "Cannot create the data directory " + dataDir.string() + ": " + error.message());
    if (::faccessat(AT_FDCWD, dataDir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return fail(Failure::Unavailable, "The data directory " + dataDir.string() +
                                              " is read-only, so the saved game cannot be opened; make it "
                                              "writable or choose another --data-dir");

    fs::path lockPath = dataDir / kLockFileName;
    m_LockFile = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_LockFile < 0)
        return fail(Failure::Unavailable, "Cannot open the lock file " + lockPath.string() + ": " +
                                              std::strerror(errno) + "; check its permissions");
    if (::flock(m_LockFile, LOCK_EX | LOCK_NB) != 0) {
        int lockError = errno;
        ::close(m_LockFile);
        m_LockFile = -1;
        if (lockError == EWOULDBLOCK)
            return fail(Failure::InUse, "The data directory " + dataDir.string() +
                                            " is in use by another running game (its prefs.lock is held); "
                                            "close it or choose another --data-dir");
        return fail(Failure::Unavailable,
                    "Cannot lock " + lockPath.string() + ": " + std::strerror(lockError));
    }

    fs::path path = dataDir / kFileName;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Values values;
        KeySet damaged;
        bool created = false;
        try {
            m_Database = OpenDatabase(path, m_BusyTimeout, values, damaged, created);
            m_Values = std::move(values);
            m_DamagedRows = std::move(damaged);
            m_Path = path;
            if (created && result.movedAside.empty())
                Log::Info("Preference store created: " + path.string());
            TakeSecondCopy(result, created && result.movedAside.empty());
            return result;
        } catch (const Unreadable& unreadable) {
            if (attempt > 0)
                break;
            try {
                result.movedAside = MoveAside(path);
            } catch (const std::exception& moveError) {
                CloseWithoutSaving();
                return fail(Failure::Unavailable, "The preference store " + path.string() + " is damaged (" +
                                                      unreadable.reason +
                                                      ") and cannot be moved aside: " + moveError.what());
            }
            Log::Error("The preference store " + path.string() + " is damaged (" + unreadable.reason +
                       "); moved it aside to " + result.movedAside.string() + " and starting empty");
        } catch (const Unavailable& unavailable) {
            CloseWithoutSaving();
            return fail(Failure::Unavailable,
                        "The preference store " + path.string() + " cannot be used now (" +
                            unavailable.reason +
                            "); nothing was changed. Close any other program using it, check that the disk "
                            "and its folder are writable, then start again");
        }
    }
    CloseWithoutSaving();
    return fail(Failure::Unavailable, "Cannot create the preference store " + path.string());
}

fs::path PreferenceStore::CopyPath() const {
    return WithSuffix(m_Path, kCopySuffix.data());
}

void PreferenceStore::WriteCopy() {
    std::string failure;
    if (!detail::WriteStoreCopy(CopyPath(), m_Database->generation, m_Values, failure))
        Log::Warning("Preference store: its second copy could not be written (" + failure +
                     "); the saved game itself is written");
}

// The newer valid copy wins: the second copy when the SQLite file was damaged, and when it holds a
// commit at least as new as the file's whose values differ (a row damaged inside a sound file). A
// store created because none was there (a player starting over by deleting it) starts afresh.
void PreferenceStore::TakeSecondCopy(PrefsOpenResult& result, bool startedAfresh) {
    detail::StoreCopy copy = detail::ReadStoreCopy(CopyPath());
    if (copy.state == detail::StoreCopy::State::Damaged) {
        std::error_code error;
        fs::path aside = AsideName(CopyPath());
        fs::rename(CopyPath(), aside, error);
        Log::Error("The preference store's second copy " + CopyPath().string() + " is damaged (" +
                   copy.problem + "); kept it aside as " + aside.string() + " and writing it anew");
    }
    const bool damagedFile = !result.movedAside.empty();
    std::optional<Values> restored;
    std::string from;
    if (copy.state == detail::StoreCopy::State::Valid && !startedAfresh &&
        (damagedFile || copy.generation >= m_Database->generation) &&
        !detail::SameValues(copy.values, m_Values)) {
        restored = std::move(copy.values);
        from = "its second copy " + CopyPath().string();
    } else if (damagedFile && copy.state != detail::StoreCopy::State::Valid) {
        if (Values salvaged = SalvageRows(result.movedAside); !salvaged.empty()) {
            restored = std::move(salvaged);
            from = "what could still be read of the damaged file " + result.movedAside.string();
        }
    }
    m_Database->generation = std::max(m_Database->generation, copy.generation);
    if (!restored) {
        // A store started afresh replaces the copy at once: left as it was, it would pass for the newer
        // one at the next open.
        if (startedAfresh || copy.state != detail::StoreCopy::State::Valid ||
            copy.generation != m_Database->generation)
            WriteCopy();
        return;
    }
    for (const auto& [key, value] : m_Values)
        if (!restored->count(key))
            m_Changed.insert(key);
    for (const auto& [key, value] : *restored) {
        auto it = m_Values.find(key);
        if (it == m_Values.end() || !detail::SameValues({{key, it->second}}, {{key, value}}))
            m_Changed.insert(key);
    }
    m_Values = std::move(*restored);
    result.restoredFrom = from;
    Log::Error("The preference store " + m_Path.string() + " was restored from " + from + " (" +
               std::to_string(m_Changed.size()) + " entries changed)");
    Save(SaveTiming::Now);
}

bool PreferenceStore::Close() {
    bool saved = !m_Database || Save(SaveTiming::Now);
    CloseWithoutSaving();
    return saved;
}

void PreferenceStore::CloseWithoutSaving() {
    m_Database.reset();
    ClearMemory();
    m_Path.clear();
    if (m_LockFile >= 0) {
        ::close(m_LockFile);  // releases the lock
        m_LockFile = -1;
    }
}

void PreferenceStore::ClearMemory() {
    m_Values.clear();
    m_Changed.clear();
    m_DamagedRows.clear();
    m_DeletedAll = false;
    m_LastSaveError.clear();
    m_SaveBackOff = {};
    m_RetryAt = {};
}

void PreferenceStore::Set(std::string_view key, Value value) {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        it = m_Values.emplace(std::string(key), std::move(value)).first;
    else
        it->second = std::move(value);
    m_Changed.emplace(it->first);
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
    Set(key, value);
}
void PreferenceStore::SetFloat(std::string_view key, float value) {
    Set(key, value);
}
void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}

std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return defaultValue;
    const auto* value = std::get_if<std::int32_t>(&it->second);
    return value ? *value : defaultValue;
}

float PreferenceStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return defaultValue;
    const auto* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
    auto it = m_Values.find(key);
    if (it != m_Values.end())
        if (const auto* value = std::get_if<std::string>(&it->second))
            return *value;
    return std::string(defaultValue);
}

bool PreferenceStore::HasKey(std::string_view key) const {
    return m_Values.find(key) != m_Values.end();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return;
    m_Changed.emplace(it->first);
    m_Values.erase(it);
}

void PreferenceStore::DeleteAll() {
    m_Values.clear();
    m_Changed.clear();
    m_DeletedAll = true;
}

std::vector<std::string> PreferenceStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(m_Values.size());
    for (const auto& [key, value] : m_Values)
        keys.push_back(key);
    return keys;
}

bool PreferenceStore::Save(SaveTiming timing) {
    if (!m_Database) {
        m_Changed.clear();
        m_DeletedAll = false;
        return true;
    }
    if (m_Changed.empty() && !m_DeletedAll)
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (timing == SaveTiming::BackOffAfterFailure && now < m_RetryAt)
        return false;  // m_LastSaveError still says why
    // The store holds its file's lock from Open on, so a commit never waits for another connection: a
    // full disk or an I/O error fails at once.
    std::string failure;
    if (Commit(failure) != SQLITE_OK) {
        m_LastSaveError = failure;
        // Later saves of the same run wait a little longer each time rather than stall every frame.
        m_SaveBackOff = std::min(std::max(m_SaveBackOff * 2, kFirstSaveBackOff), kLongestSaveBackOff);
        m_RetryAt = now + m_SaveBackOff;
        Log::Error("Cannot save the preference store " + m_Path.string() + ": " + failure +
                   "; the changes stay in memory");
        return false;
    }
    m_SaveBackOff = {};
    m_RetryAt = {};
    m_LastSaveError.clear();
    m_Changed.clear();
    m_DeletedAll = false;
    return true;
}

int PreferenceStore::Commit(std::string& failure) {
    sqlite3* database = m_Database->connection.get();
    auto run = [&](sqlite3_stmt* statement) {
        int step = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (step != SQLITE_DONE) {
            failure = LastError(database);
            return sqlite3_extended_errcode(database);
        }
        return SQLITE_OK;
    };
    auto bindKey = [](sqlite3_stmt* statement, int index, const std::string& key) {
        sqlite3_bind_text(statement, index, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    };
    if (int code = TryExecute(database, "BEGIN IMMEDIATE", failure); code != SQLITE_OK)
        return code;
    int code = SQLITE_OK;
    std::vector<std::string> keptAside;
    if (m_DeletedAll)
        code = run(m_Database->removeAll.get());
    for (auto key = m_Changed.begin(); code == SQLITE_OK && key != m_Changed.end(); ++key) {
        if (!m_DeletedAll && m_DamagedRows.count(*key)) {
            // The damaged row keeps its bytes under a name of its own before the key is written anew.
            std::string aside = *key + std::string(kDamagedMark) + UtcStamp();
            bindKey(m_Database->keepRowAside.get(), 1, *key);
            bindKey(m_Database->keepRowAside.get(), 2, aside);
            if ((code = run(m_Database->keepRowAside.get())) != SQLITE_OK)
                break;
            keptAside.push_back(*key);
            Log::Warning("Preference store: the damaged row of key " + *key + " is kept under " + aside);
        }
        auto it = m_Values.find(*key);
        if (it == m_Values.end()) {
            bindKey(m_Database->remove.get(), 1, *key);
            code = run(m_Database->remove.get());
            continue;
        }
        sqlite3_stmt* upsert = m_Database->upsert.get();
        bindKey(upsert, 1, *key);
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::int32_t>) {
                    sqlite3_bind_text(upsert, 2, "int", 3, SQLITE_STATIC);
                    sqlite3_bind_int(upsert, 3, value);
                } else if constexpr (std::is_same_v<T, float>) {
                    sqlite3_bind_text(upsert, 2, "float", 5, SQLITE_STATIC);
                    sqlite3_bind_double(upsert, 3, value);
                } else {
                    sqlite3_bind_text(upsert, 2, "string", 6, SQLITE_STATIC);
                    sqlite3_bind_text(upsert, 3, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
                }
            },
            it->second);
        code = run(upsert);
    }
    if (code == SQLITE_OK) {
        const std::string generation =
            "PRAGMA user_version = " + std::to_string(static_cast<std::int32_t>(m_Database->generation + 1));
        code = TryExecute(database, generation.c_str(), failure);
    }
    if (code == SQLITE_OK)
        code = TryExecute(database, "COMMIT", failure);
    if (code != SQLITE_OK) {
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        return code;
    }
    if (m_DeletedAll)
        m_DamagedRows.clear();
    for (const std::string& key : keptAside)
        m_DamagedRows.erase(key);
    ++m_Database->generation;
    WriteCopy();
    return SQLITE_OK;
}

}  // namespace Engine
