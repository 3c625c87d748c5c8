#pragma once
// The one process-wide preference store, reached the way an engine's scripts reach theirs. Before
// Open it is an empty store in memory. Main thread only.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/data/PreferenceStore.h"

namespace Engine {

class PlayerPrefs {
public:
    /// Opens `dataDir`/prefs.sqlite3 (see PreferenceStore::Open); on failure the store stays in memory
    /// and the result's error says why (another process holding the directory, among others).
    static PrefsOpenResult Open(const std::filesystem::path& dataDir);
    /// Saves and closes the file, then starts empty in memory (tests call this between cases).
    static void UseInMemory();
    /// Saves and closes the file; the store is then empty and in memory. False when the last changes
    /// could not be saved.
    static bool Close();
    /// Closes without committing the changes since the last Save.
    static void CloseWithoutSaving();
    /// The store behind the facade; the same object for the whole process.
    static PreferenceStore& Store();

    static void SetInt(std::string_view key, std::int32_t value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) { Store().SetString(key, value); }
    /// The stored value, or the default when the key is absent or holds another type.
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static float GetFloat(std::string_view key, float defaultValue = 0) {
        return Store().GetFloat(key, defaultValue);
    }
    static std::string GetString(std::string_view key, std::string_view defaultValue = {}) {
        return Store().GetString(key, defaultValue);
    }
    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
    /// Commits the changes since the last Save; false (logged) when the file cannot be written, or when
    /// a save failed a moment ago and the back-off has not passed (see PreferenceStore::SaveTiming).
    static bool Save(PreferenceStore::SaveTiming timing = PreferenceStore::SaveTiming::BackOffAfterFailure) {
        return Store().Save(timing);
    }
};

}  // namespace Engine
