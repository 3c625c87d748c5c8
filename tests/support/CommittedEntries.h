#pragma once
// What the preference store's files hold, read through a second SQLite connection as another tool
// would: only what was committed, and encrypted entries decrypted and checked.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>

#include "persistence/SecurityPrefs.h"
#include "tests/support/TempDir.h"

namespace ServicesTest {

/// Runs `read` on a read-only connection to what the store's files hold now. The open store keeps
/// every other connection out of its file, so the connection reads a copy of the file and its
/// write-ahead journal, as a backup tool would.
template <typename Read>
void ReadCommitted(const std::filesystem::path& dir, Read&& read) {
    namespace fs = std::filesystem;
    const testing_support::TempDir temp{"committed"};
    const fs::path& copy = temp.Path();
    for (const char* suffix : {"", "-wal"})
        if (fs::exists(dir / ("prefs.sqlite3" + std::string(suffix))))
            fs::copy_file(dir / ("prefs.sqlite3" + std::string(suffix)),
                          copy / ("prefs.sqlite3" + std::string(suffix)));
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((copy / "prefs.sqlite3").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
        read(db);
    sqlite3_close(db);
}

/// The committed value stored under `storedName`, or none.
inline std::optional<std::string> CommittedEntry(const std::filesystem::path& dir,
                                                 const std::string& storedName) {
    std::optional<std::string> value;
    ReadCommitted(dir, [&](sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &statement, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(statement, 1, storedName.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        sqlite3_finalize(statement);
    });
    return value;
}

/// The committed value of the encrypted entry `key`: decrypted, its digest checked and removed.
inline std::optional<std::string> CommittedSecureText(const std::filesystem::path& dir,
                                                      const std::string& key) {
    auto stored = CommittedEntry(dir, SecurityPrefs::StoredName(key));
    if (!stored)
        return std::nullopt;
    std::string text = SecurityPrefs::Decrypt(*stored);
    const std::size_t digest = SecurityPrefs::_hashLen;
    if (text.size() < digest) {
        ADD_FAILURE() << key << " is stored without its digest";
        return std::nullopt;
    }
    std::string value = text.substr(0, text.size() - digest);
    EXPECT_EQ(SecurityPrefs::MakeHash(value), text.substr(text.size() - digest)) << key;
    return value;
}

}  // namespace ServicesTest
