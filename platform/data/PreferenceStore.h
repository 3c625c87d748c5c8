#pragma once
// The engine's key-value preference store: 32-bit integers, single floats and texts under text
// keys, kept in memory and, once opened, in one SQLite file of the data directory:
//
//     CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL,
//                         type TEXT NOT NULL CHECK (type IN ('int','float','string')),
//                         value NOT NULL)
//
// A write is visible to reads at once; Save commits every change since the last Save in one
// transaction (WAL journal, synchronous FULL), so a crash keeps either all of a Save or none of it.
// The connection runs in exclusive locking mode: from Open on it holds the file's lock (so no other
// process reads or writes it while the store is open) and the journal needs no shared-memory file, so
// nothing is ever mapped into memory. Open proves that the file can be written (a write transaction
// begun within the busy timeout and rolled back) before anyone plays.
// Reads and writes both go through the key's index, so the two can never disagree about a row.
//
// Opening tells damage from a file that is only unavailable:
// - Damage (any result SQLite gives for the file's bytes: corrupt, not a database, a schema it cannot
//   parse or that calls an unknown function, a header out of range; a failed PRAGMA integrity_check, a
//   schema that is not this one, a path that is not a regular file): the file and its journal are moved aside
//   under a timestamped name, exactly as found, logged at error level, and the store starts from its
//   second copy (below), else from what the damaged file still holds.
// - Unavailable (busy or locked past the busy timeout, cannot open, read-only, no permission, I/O
//   error, a read-only data directory): Open fails with `PrefsOpenResult::Failure::Unavailable` and a
//   message saying what to do; nothing is moved or changed.
// A row whose value does not fit its type is damage of that row alone: it is logged at error level,
// left out of the values, and kept in the file under "<key>.damaged-<UTC stamp>" when its key is
// next written. A missing file is created complete (schema and journal mode) under a temporary name
// and then renamed, so a kill during the first start leaves either no store or a whole one.
// The second copy ("prefs.sqlite3.copy", platform/data/StoreCopy.h) holds every value of the last
// commit with a checksum, written after each commit; the file's user_version numbers the commits.
// When the file was damaged, or the copy holds a commit at least as new whose values differ (a row
// damaged inside a sound file), the copy's values are taken, committed and reported once at error
// level. A damaged copy is kept aside and written anew. A store created because there was none starts
// afresh, whatever the copy holds.
// An advisory lock file keeps a second process (or a second store) off the same data directory.
// Not thread-safe: main thread only.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

namespace detail {
struct PrefsDatabase;
}

/// What Open did. `ok` false: the store stays in memory and `error` says why.
struct PrefsOpenResult {
    enum class Failure {
        None,
        /// Another store or process holds the data directory's lock file.
        InUse,
        /// The file is healthy as far as can be told but cannot be used now (busy, locked, read-only,
        /// no permission, I/O error, a data directory that cannot be made or written); nothing changed.
        Unavailable,
    };
    bool ok = true;
    Failure failure = Failure::None;
    std::string error;
    /// Where an unreadable file was moved, empty when none was.
    std::filesystem::path movedAside;
    /// Where the values were restored from ("its second copy …" or "what could still be read of the
    /// damaged file …"), empty when nothing was restored. Logged once, at error level.
    std::string restoredFrom;
    explicit operator bool() const { return ok; }
};

class PreferenceStore {
public:
    static constexpr std::string_view kFileName = "prefs.sqlite3";
    static constexpr std::string_view kLockFileName = "prefs.lock";
    /// Appended to the file's name for its second copy (platform/data/StoreCopy.h).
    static constexpr std::string_view kCopySuffix = ".copy";

    /// How long a statement waits for another connection's lock before it reports the file busy.
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{2000};

    /// An empty store in memory; Save keeps nothing until Open.
    PreferenceStore();
    /// Saves pending changes and closes the file.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// Closes whatever was open (saving it), then opens or creates `dataDir`/prefs.sqlite3 and loads
    /// it. Fails, leaving the store empty in memory, for an empty `dataDir`, when another store holds
    /// the directory's lock, when the file is unavailable (see above), or when a damaged file cannot
    /// be moved aside.
    PrefsOpenResult Open(const std::filesystem::path& dataDir);
    /// The wait for another connection's lock at every later Open (kDefaultBusyTimeout).
    void SetBusyTimeout(std::chrono::milliseconds timeout) { m_BusyTimeout = timeout; }
    /// Saves and closes the file and lock; the store is then empty and in memory. False when the last
    /// changes could not be saved (they are then lost with the memory).
    bool Close();
    /// Closes the file and lock without committing what changed since the last Save (an app that stops
    /// on an error leaves the stored data as it was).
    void CloseWithoutSaving();
    /// True while a file backs the store.
    bool IsPersistent() const { return m_Database != nullptr; }
    /// The open file, empty when in memory.
    const std::filesystem::path& FilePath() const { return m_Path; }

    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    /// The stored value, or `defaultValue` when the key is absent or holds another type.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    /// Every key, in byte order.
    std::vector<std::string> Keys() const;

    enum class SaveTiming {
        /// After a failed commit, later saves are not tried until a back-off has passed (1 s, doubling
        /// up to 30 s): a full disk must not stall every frame.
        BackOffAfterFailure,
        /// Tried whatever the back-off (the last save of a run).
        Now,
    };
    /// Commits the changes since the last Save. The store holds its file's lock from Open on, so a
    /// commit never waits: a failure (a full disk, an I/O error) is logged at error level at once, Save
    /// returns false and the changes stay pending for the next Save; one not tried because of the
    /// back-off returns false too. In memory it only returns true.
    bool Save(SaveTiming timing = SaveTiming::BackOffAfterFailure);
    /// Why the last Save failed, empty after one that succeeded.
    const std::string& LastSaveError() const { return m_LastSaveError; }

private:
    using Value = std::variant<std::int32_t, float, std::string>;

    void Set(std::string_view key, Value value);
    std::filesystem::path CopyPath() const;
    /// Writes the second copy of the last commit; a failure is logged, the commit stands.
    void WriteCopy();
    /// After the file opened: takes the second copy's values where they are newer or the file was
    /// damaged (else what the damaged file still holds), commits them, and brings the copy up to date.
    void TakeSecondCopy(PrefsOpenResult& result, bool startedAfresh);
    void ClearMemory();
    int Commit(std::string& failure);

    std::map<std::string, Value, std::less<>> m_Values;
    std::set<std::string, std::less<>> m_Changed;      // keys written or deleted since the last Save
    bool m_DeletedAll = false;                         // DeleteAll since the last Save
    std::set<std::string, std::less<>> m_DamagedRows;  // stored rows left out of m_Values, kept in the file
    std::unique_ptr<detail::PrefsDatabase> m_Database;
    std::chrono::milliseconds m_BusyTimeout = kDefaultBusyTimeout;
    std::string m_LastSaveError;
    static constexpr std::chrono::milliseconds kFirstSaveBackOff{1000};
    static constexpr std::chrono::milliseconds kLongestSaveBackOff{30000};
    std::chrono::milliseconds m_SaveBackOff{};          // zero after a save that succeeded
    std::chrono::steady_clock::time_point m_RetryAt{};  // no save is tried before it (BackOffAfterFailure)
    std::filesystem::path m_Path;
    int m_LockFile = -1;
};

}  // namespace Engine
