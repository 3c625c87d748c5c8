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
// A file that cannot be opened as this database is moved aside under a timestamped name and logged
// at error level, and the store starts empty. An advisory lock file keeps a second process (or a
// second store) off the same data directory. Not thread-safe: main thread only.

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
    bool ok = true;
    std::string error;
    /// Where an unreadable file was moved, empty when none was.
    std::filesystem::path movedAside;
    explicit operator bool() const { return ok; }
};

class PreferenceStore {
public:
    static constexpr std::string_view kFileName = "prefs.sqlite3";
    static constexpr std::string_view kLockFileName = "prefs.lock";

    /// An empty store in memory; Save keeps nothing until Open.
    PreferenceStore();
    /// Saves pending changes and closes the file.
    ~PreferenceStore();
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    /// Closes whatever was open (saving it), then opens or creates `dataDir`/prefs.sqlite3 and loads
    /// it. Fails, leaving the store empty in memory, when another store holds the directory's lock
    /// or the file can be neither opened nor moved aside.
    PrefsOpenResult Open(const std::filesystem::path& dataDir);
    /// Saves and closes the file and lock; the store is then empty and in memory.
    void Close();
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

    /// Commits the changes since the last Save. On failure (logged at error level) it returns false
    /// and keeps the changes pending for the next Save. In memory it only returns true.
    bool Save();

private:
    using Value = std::variant<std::int32_t, float, std::string>;

    void Set(std::string_view key, Value value);
    void ClearMemory();

    std::map<std::string, Value, std::less<>> m_Values;
    std::set<std::string, std::less<>> m_Changed;  // keys written or deleted since the last Save
    bool m_DeletedAll = false;                     // DeleteAll since the last Save
    std::unique_ptr<detail::PrefsDatabase> m_Database;
    std::filesystem::path m_Path;
    int m_LockFile = -1;
};

}  // namespace Engine
