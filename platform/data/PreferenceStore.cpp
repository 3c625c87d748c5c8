#include "platform/data/PreferenceStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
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

std::string LastError(sqlite3* database) {
    return database ? sqlite3_errmsg(database) : "out of memory";
}

Statement Prepare(sqlite3* database, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw Unreadable{LastError(database)};
    return Statement(statement);
}

void Execute(sqlite3* database, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string reason = message ? message : LastError(database);
        sqlite3_free(message);
        throw Unreadable{reason};
    }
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

/// "prefs.sqlite3.damaged-20261223-034512" (UTC), with a counter when that name is taken.
fs::path AsideName(const fs::path& path) {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    fs::path base = path;
    base += std::string(".damaged-") + stamp;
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
};
}  // namespace detail

namespace {

using Values = std::map<std::string, std::variant<std::int32_t, float, std::string>, std::less<>>;

/// Opens `path` as the store's database and loads its rows into `values`. Throws Unreadable when an
/// existing file is not this database; a missing file is created with the schema (`created`).
std::unique_ptr<detail::PrefsDatabase> OpenDatabase(const fs::path& path, Values& values, bool& created) {
    std::error_code error;
    auto status = fs::symlink_status(path, error);
    const bool existed = fs::exists(status);
    created = !existed;
    if (existed && !fs::is_regular_file(status))
        throw Unreadable{"not a regular file"};

    sqlite3* raw = nullptr;
    int opened = sqlite3_open_v2(path.c_str(), &raw,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    Connection connection(raw);
    if (opened != SQLITE_OK) {
        if (!existed)
            throw std::system_error(std::make_error_code(std::errc::io_error), LastError(raw));
        throw Unreadable{LastError(raw)};
    }
    sqlite3_extended_result_codes(raw, 1);

    // An existing file is checked before anything is written to it, so that a file which is not
    // ours is moved aside exactly as it was found. Closing a connection normally copies the
    // write-ahead journal into the file, so until the file has passed, closing must not.
    if (existed) {
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        auto check = Prepare(raw, "PRAGMA quick_check");
        if (sqlite3_step(check.get()) != SQLITE_ROW || ColumnText(check.get(), 0) != "ok")
            throw Unreadable{"failed its integrity check: " + LastError(raw)};
        check.reset();
        if (!HasExpectedSchema(raw))
            throw Unreadable{"holds another schema"};
        sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    // From here on the file is ours: failing to write it (a read-only file or disk) is reported and
    // the file left alone, rather than taken for damage.
    try {
        if (sqlite3_db_readonly(raw, "main") == 1)
            throw Unreadable{"the file is read-only"};
        Execute(raw, "PRAGMA journal_mode = WAL");
        Execute(raw, "PRAGMA synchronous = FULL");
        if (!existed)
            Execute(raw, kSchema);
    } catch (const Unreadable& unwritable) {
        throw std::runtime_error(unwritable.reason);
    }

    auto rows = Prepare(raw, "SELECT key, type, value FROM prefs");
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(rows.get())) == SQLITE_ROW) {
        std::string key = ColumnText(rows.get(), 0);
        std::string type = ColumnText(rows.get(), 1);
        int storage = sqlite3_column_type(rows.get(), 2);
        if (type == "int" && storage == SQLITE_INTEGER) {
            sqlite3_int64 number = sqlite3_column_int64(rows.get(), 2);
            if (number >= std::numeric_limits<std::int32_t>::min() &&
                number <= std::numeric_limits<std::int32_t>::max()) {
                values.insert_or_assign(std::move(key), static_cast<std::int32_t>(number));
                continue;
            }
        } else if (type == "float" && (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER)) {
            values.insert_or_assign(std::move(key), static_cast<float>(sqlite3_column_double(rows.get(), 2)));
            continue;
        } else if (type == "string" && storage == SQLITE_TEXT) {
            values.insert_or_assign(std::move(key), ColumnText(rows.get(), 2));
            continue;
        }
        // A row some other tool wrote badly is skipped, the rest of the store is kept.
        Log::Warning("Preference store: skipping a row whose value does not fit its type, key " + key);
    }
    if (step != SQLITE_DONE)
        throw Unreadable{LastError(raw)};

    auto database = std::make_unique<detail::PrefsDatabase>();
    database->upsert =
        Prepare(raw,
                "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
                "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value");
    database->remove = Prepare(raw, "DELETE FROM prefs WHERE key = ?1");
    database->removeAll = Prepare(raw, "DELETE FROM prefs");
    database->connection = std::move(connection);
    return database;
}

/// Moves the unreadable store and its journal out of the way. Throws std::system_error on failure.
fs::path MoveAside(const fs::path& path) {
    fs::path aside = AsideName(path);
    fs::rename(path, aside);
    std::error_code ignored;
    // The write-ahead journal belongs to the file it was written for; the shared-memory index is
    // rebuilt from it and can go.
    if (fs::exists(WithSuffix(path, "-wal"), ignored))
        fs::rename(WithSuffix(path, "-wal"), WithSuffix(aside, "-wal"), ignored);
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
    auto fail = [&](std::string message) {
        Log::Error(message);
        result.ok = false;
        result.error = std::move(message);
        return result;
    };

    std::error_code error;
    fs::create_directories(dataDir, error);
    if (error)
        return fail("Cannot create the data directory " + dataDir.string() + ": " + error.message());

    fs::path lockPath = dataDir / kLockFileName;
    m_LockFile = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_LockFile < 0)
        return fail("Cannot open the lock file " + lockPath.string() + ": " + std::strerror(errno));
    if (::flock(m_LockFile, LOCK_EX | LOCK_NB) != 0) {
        int lockError = errno;
        ::close(m_LockFile);
        m_LockFile = -1;
        if (lockError == EWOULDBLOCK)
            return fail("The data directory " + dataDir.string() +
                        " is in use by another running game (its prefs.lock is held); close it or choose "
                        "another --data-dir");
        return fail("Cannot lock " + lockPath.string() + ": " + std::strerror(lockError));
    }

    fs::path path = dataDir / kFileName;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::map<std::string, Value, std::less<>> values;
        bool created = false;
        try {
            m_Database = OpenDatabase(path, values, created);
            m_Values = std::move(values);
            m_Path = path;
            if (created)
                Log::Info("Preference store created: " + path.string());
            return result;
        } catch (const Unreadable& unreadable) {
            if (attempt > 0)
                break;
            try {
                result.movedAside = MoveAside(path);
            } catch (const std::exception& moveError) {
                Close();
                return fail("The preference store " + path.string() + " cannot be read (" +
                            unreadable.reason + ") and cannot be moved aside: " + moveError.what());
            }
            Log::Error("The preference store " + path.string() + " cannot be read (" + unreadable.reason +
                       "); moved it aside to " + result.movedAside.string() + " and starting empty");
        } catch (const std::exception& openError) {
            Close();
            return fail("Cannot use the preference store " + path.string() + ": " + openError.what());
        }
    }
    Close();
    return fail("Cannot create the preference store " + path.string());
}

void PreferenceStore::Close() {
    if (m_Database)
        Save();
    CloseWithoutSaving();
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
    m_DeletedAll = false;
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

bool PreferenceStore::Save() {
    if (!m_Database) {
        m_Changed.clear();
        m_DeletedAll = false;
        return true;
    }
    if (m_Changed.empty() && !m_DeletedAll)
        return true;
    sqlite3* database = m_Database->connection.get();
    auto run = [&](sqlite3_stmt* statement) {
        int step = sqlite3_step(statement);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (step != SQLITE_DONE)
            throw Unreadable{LastError(database)};
    };
    try {
        Execute(database, "BEGIN IMMEDIATE");
        try {
            if (m_DeletedAll)
                run(m_Database->removeAll.get());
            for (const std::string& key : m_Changed) {
                auto it = m_Values.find(key);
                if (it == m_Values.end()) {
                    sqlite3_bind_text(m_Database->remove.get(), 1, key.data(), static_cast<int>(key.size()),
                                      SQLITE_STATIC);
                    run(m_Database->remove.get());
                    continue;
                }
                sqlite3_stmt* upsert = m_Database->upsert.get();
                sqlite3_bind_text(upsert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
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
                            sqlite3_bind_text(upsert, 3, value.data(), static_cast<int>(value.size()),
                                              SQLITE_STATIC);
                        }
                    },
                    it->second);
                run(upsert);
            }
            Execute(database, "COMMIT");
        } catch (...) {
            sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (const Unreadable& failure) {
        Log::Error("Cannot save the preference store " + m_Path.string() + ": " + failure.reason);
        return false;
    }
    m_Changed.clear();
    m_DeletedAll = false;
    return true;
}

}  // namespace Engine
