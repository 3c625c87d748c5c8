// A store file that fails its check while its write-ahead journal lies beside it is moved aside as it
// was found, with its journal: closing the failed check must not checkpoint the journal into the
// damaged file. (Found by the damaged-stores run; kept as its smallest case.)

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/data/PreferenceStore.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;

TEST(MovedAside, ADamagedStoreWithItsJournalIsMovedAsideAsItWasFound) {
    Engine::Log::SetConsoleEnabled(false);
    const testing_support::TempDir temp{"moved-aside"};
    const fs::path root = temp.Path();
    const fs::path live = root / "live", found = root / "found";
    fs::create_directories(found);
    {
        Engine::PreferenceStore store;
        ASSERT_TRUE(store.Open(live).ok);
        store.SetString("Key", "first");
    }
    {
        // A committed save still in the journal, copied while the store is open (as a crash leaves it).
        Engine::PreferenceStore store;
        ASSERT_TRUE(store.Open(live).ok);
        store.SetString("Key", "second");
        ASSERT_TRUE(store.Save());
        fs::copy_file(live / "prefs.sqlite3", found / "prefs.sqlite3");
        fs::copy_file(live / "prefs.sqlite3-wal", found / "prefs.sqlite3-wal");
    }
    // The file's third page (the key index, which the save did not change, so the journal holds no
    // newer version of it) is zeroed.
    std::string bytes = ReadFile(found / "prefs.sqlite3");
    ASSERT_GE(bytes.size(), 3u * 4096);
    std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, '\0');
    std::ofstream(found / "prefs.sqlite3", std::ios::binary | std::ios::trunc) << bytes;
    const std::string journal = ReadFile(found / "prefs.sqlite3-wal");

    Engine::PreferenceStore store;
    const Engine::PrefsOpenResult opened = store.Open(found);
    ASSERT_TRUE(opened.ok);
    ASSERT_FALSE(opened.movedAside.empty());
    EXPECT_TRUE(ReadFile(opened.movedAside) == bytes)
        << "the damaged file was changed before it was moved aside";
    fs::path asideJournal = opened.movedAside;
    asideJournal += "-wal";
    EXPECT_TRUE(ReadFile(asideJournal) == journal) << "its journal was not kept beside it";
    store.Close();
}

}  // namespace
