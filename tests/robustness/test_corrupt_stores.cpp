// Damaged preference-store files without their second copy: truncated at random lengths, zeroed
// pages, flipped bytes, the write-ahead journal removed or garbled, the player record's stored text
// edited in place. Every case must open, or be moved aside byte for byte and reported at error level
// (the new store then holds what could still be read); an opened store never hands out a secure value
// other than the one stored;
// and a player record that can no longer be read is kept aside by the player-data controller before
// anything is written over it. The setting "robustness.corrupt_cases" changes the count (1,000).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PlayerSecret.h"
#include "persistence/SecurePrefsModule.h"
#include "persistence/SecurityPrefs.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/data/Crypto.h"
#include "platform/data/JsonRecord.h"
#include "platform/data/PlayerPrefs.h"
#include "tests/support/Files.h"
#include "tests/support/ServicesScene.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

using testing_support::ReadFile;

void WriteAll(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

constexpr int kPlainKeys = 12;
constexpr std::size_t kPage = 4096;

Qarn::PlayerSecret StoredRecord() {
    Qarn::PlayerSecret record;
    record.level = 29;
    record.money = 4242;
    record.currentUnitCount = 31;
    return record;
}

/// A store as the game leaves it: older rows checkpointed into the main file, the latest commits
/// still in the write-ahead journal (copied while the store was open, as a crash leaves it), and the
/// same store after a clean close (no journal).
struct Images {
    fs::path withJournal;
    fs::path closed;
    std::string recordText;  // the player record's stored text in both
};

Images MakeImages(const fs::path& root) {
    Qarn::JsonSerializerModule json;
    Qarn::SecurePrefsModule secure(json);
    const fs::path live = root / "live";
    EXPECT_TRUE(Engine::PlayerPrefs::Open(live).ok);
    for (int i = 0; i < kPlainKeys; ++i)
        Engine::PlayerPrefs::SetString("Plain." + std::to_string(i), std::string(40 + i * 30, char('a' + i)));
    secure.SetObject("PlayerData", Qarn::PlayerSecret{});
    Engine::PlayerPrefs::Close();
    EXPECT_TRUE(Engine::PlayerPrefs::Open(live).ok);
    for (int save = 0; save < 3; ++save) {
        secure.SetInt("Secure.Count", save);
        secure.SetObject("PlayerData", StoredRecord());
        Engine::PlayerPrefs::SetInt("Plain.Saves", save);
        Engine::PlayerPrefs::Save();
    }
    Images images{root / "image-journal", root / "image-closed",
                  Engine::PlayerPrefs::GetString(SecurityPrefs::StoredName("PlayerData"))};
    fs::create_directories(images.withJournal);
    fs::create_directories(images.closed);
    for (const char* suffix : {"", "-wal"})
        fs::copy_file(live / ("prefs.sqlite3" + std::string(suffix)),
                      images.withJournal / ("prefs.sqlite3" + std::string(suffix)));
    Engine::PlayerPrefs::Close();
    fs::copy_file(live / "prefs.sqlite3", images.closed / "prefs.sqlite3");
    return images;
}

enum class Damage { Truncate, ZeroPage, FlipBytes, RemoveJournal, GarbleJournal, EditRecord, Count };

void FlipBytes(Bytes& bytes, std::mt19937& random) {
    if (bytes.empty())
        return;
    for (unsigned n = 1 + random() % 8; n > 0; --n)
        bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
}

/// Changes one character of the player record's stored text where it lies in `bytes` (its last copy,
/// the one SQLite reads); false when the text is not there.
bool EditRecordText(Bytes& bytes, const std::string& storedText, std::mt19937& random) {
    const std::size_t at = bytes.rfind(storedText);
    if (at == Bytes::npos)
        return false;
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    char& c = bytes[at + random() % storedText.size()];
    const char before = c;
    while (c == before)
        c = kAlphabet[random() % kAlphabet.size()];
    return true;
}

/// Applies one damage to the files in `dir`; returns what it did, for the failure messages.
std::string Apply(Damage damage, const fs::path& dir, const std::string& recordText, std::mt19937& random) {
    const fs::path main = dir / "prefs.sqlite3", journal = dir / "prefs.sqlite3-wal";
    const bool hasJournal = fs::exists(journal);
    Bytes bytes = ReadFile(main);
    switch (damage) {
        case Damage::Truncate:
            bytes.resize(random() % bytes.size());
            WriteAll(main, bytes);
            return "truncated to " + std::to_string(bytes.size());
        case Damage::ZeroPage: {
            std::size_t page = random() % ((bytes.size() + kPage - 1) / kPage);
            std::fill(bytes.begin() + page * kPage,
                      bytes.begin() + std::min(bytes.size(), (page + 1) * kPage), 0);
            WriteAll(main, bytes);
            return "zeroed page " + std::to_string(page);
        }
        case Damage::FlipBytes:
            FlipBytes(bytes, random);
            WriteAll(main, bytes);
            return "flipped bytes";
        case Damage::RemoveJournal:
            fs::remove(journal);
            return hasJournal ? "journal removed" : "no journal";
        case Damage::GarbleJournal: {
            if (!hasJournal)
                return "no journal";
            Bytes wal = ReadFile(journal);
            switch (random() % 3) {
                case 0:
                    FlipBytes(wal, random);
                    break;
                case 1:
                    wal.resize(random() % wal.size());
                    break;
                default: {
                    std::size_t from = random() % wal.size();
                    std::fill(wal.begin() + from, wal.begin() + std::min(wal.size(), from + kPage), 0);
                }
            }
            WriteAll(journal, wal);
            return "journal garbled";
        }
        case Damage::EditRecord: {
            // The record's text in the journal when it is there (the newest copy), else in the file.
            if (hasJournal) {
                Bytes wal = ReadFile(journal);
                if (EditRecordText(wal, recordText, random)) {
                    WriteAll(journal, wal);
                    return "record edited in the journal";
                }
            }
            if (!EditRecordText(bytes, recordText, random))
                return "record text not found";
            WriteAll(main, bytes);
            return "record edited in the file";
        }
        case Damage::Count:
            break;
    }
    return {};
}

struct Tally {
    int cases = 0, opened = 0, movedAside = 0;
    int failedToOpen = 0, unreported = 0;
    int asideDiffers = 0;     // the file moved aside is not byte for byte the one found
    int forgedSecure = 0;     // a secure value read back other than the stored one
    int plainChanged = 0;     // a plain value that differs (the plain store has no digest)
    int recordDamaged = 0;    // the player record could not be read
    int recordKeptAside = 0;  // ... and the data controller kept its stored text
    int recordOverwrittenUnseen = 0;
    int recordOlder = 0;  // the record read back as an older save (the journal was lost)
};

// Starts the game's data controller on the open store and quits; checks that the stored text of the
// damaged record was copied aside, exactly, before the fresh record went over it.
bool DataControllerKeepsAside(const fs::path& dir, const std::string& damagedText) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::SetRole(Engine::Role::Device);
    Engine::Application::SetDataPath(dir);
    Engine::Application::ResetQuit();
    Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
    Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
    {
        Engine::HeadlessHost host;
        ServicesTest::BuildScene(host);
        host.RunFrames(2);
        host.Quit();
    }
    Engine::Application::SetRole(Engine::Role::Device);
    for (const auto& key : Engine::PlayerPrefs::Store().Keys())
        if (key.rfind("PlayerData.damaged.", 0) == 0 && Engine::PlayerPrefs::GetString(key) == damagedText)
            return true;
    return false;
}

TEST(CorruptStores, EveryDamagedStoreOpensOrIsMovedAsideAndNoRecordIsOverwrittenUnseen) {
    const testing_support::TempDir temp{"corrupt"};
    const fs::path root = temp.Path();
    Engine::Log::SetConsoleEnabled(false);
    Engine::PlayerPrefs::UseInMemory();
    const Images images = MakeImages(root);
    Qarn::JsonSerializerModule json;
    Qarn::SecurePrefsModule secure(json);
    const std::string recordName = SecurityPrefs::StoredName("PlayerData");

    const int total = static_cast<int>(Engine::Settings::GetInt("robustness.corrupt_cases", 1000));
    std::mt19937 random(1223);
    Tally tally;
    for (int i = 0; i < total; ++i) {
        const fs::path dir = root / ("case-" + std::to_string(i));
        fs::create_directories(dir);
        const fs::path& image = (random() & 1) ? images.withJournal : images.closed;
        for (const auto& file : fs::directory_iterator(image))
            fs::copy_file(file.path(), dir / file.path().filename());
        const auto damage = static_cast<Damage>(random() % static_cast<unsigned>(Damage::Count));
        const std::string what = Apply(damage, dir, images.recordText, random);
        const Bytes damagedMain = ReadFile(dir / "prefs.sqlite3");
        ++tally.cases;

        const std::uint64_t errorsBefore = Engine::Log::Count(Engine::LogType::Error);
        const Engine::PrefsOpenResult opened = Engine::PlayerPrefs::Open(dir);
        if (!opened.ok) {
            ++tally.failedToOpen;
            ADD_FAILURE() << "case " << i << " (" << what << ") did not open: " << opened.error;
        } else if (!opened.movedAside.empty()) {
            ++tally.movedAside;
            if (ReadFile(opened.movedAside) != damagedMain) {
                ++tally.asideDiffers;
                ADD_FAILURE() << "case " << i << " (" << what
                              << "): the file moved aside is not the one found";
            }
            if (Engine::Log::Count(Engine::LogType::Error) == errorsBefore)
                ++tally.unreported;
        } else {
            ++tally.opened;
        }
        // These images have no second copy: a store that replaced a damaged file holds what could
        // still be read of it, under the same checks as one that opened.
        if (opened.ok) {
            for (int k = 0; k < kPlainKeys; ++k) {
                std::string key = "Plain." + std::to_string(k);
                if (Engine::PlayerPrefs::HasKey(key) &&
                    Engine::PlayerPrefs::GetString(key) != std::string(40 + k * 30, char('a' + k)))
                    ++tally.plainChanged;
            }
            const std::optional<std::string> raw =
                Engine::PlayerPrefs::HasKey(recordName)
                    ? std::optional<std::string>(Engine::PlayerPrefs::GetString(recordName))
                    : std::nullopt;
            std::optional<Qarn::PlayerSecret> record;
            try {
                if (!secure.GetString("PlayerData", "").empty())
                    record = secure.GetObject<Qarn::PlayerSecret>("PlayerData", Qarn::PlayerSecret{});
            } catch (const std::exception&) {
            }
            const Qarn::PlayerSecret expected = StoredRecord();
            if (record && Engine::Json::ToJson(*record) != Engine::Json::ToJson(expected)) {
                if (Engine::Json::ToJson(*record) == Engine::Json::ToJson(Qarn::PlayerSecret{}))
                    ++tally.recordOlder;
                else
                    ++tally.forgedSecure;
            }
            if (raw && !record) {
                ++tally.recordDamaged;
                if (DataControllerKeepsAside(dir, *raw)) {
                    ++tally.recordKeptAside;
                } else {
                    ++tally.recordOverwrittenUnseen;
                    ADD_FAILURE() << "case " << i << " (" << what
                                  << "): the damaged record was not kept aside";
                }
            }
        }
        Engine::PlayerPrefs::UseInMemory();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    std::printf(
        "corrupt stores: %d cases, %d opened, %d moved aside; %d failed to open, %d moved aside changed, "
        "%d unreported; player record unreadable in %d (kept aside %d, overwritten unseen %d), older save "
        "after a lost journal %d, forged secure values %d, plain values changed undetected %d\n",
        tally.cases, tally.opened, tally.movedAside, tally.failedToOpen, tally.asideDiffers, tally.unreported,
        tally.recordDamaged, tally.recordKeptAside, tally.recordOverwrittenUnseen, tally.recordOlder,
        tally.forgedSecure, tally.plainChanged);
    EXPECT_EQ(tally.cases, total);
    EXPECT_EQ(tally.failedToOpen, 0);
    EXPECT_EQ(tally.asideDiffers, 0);
    EXPECT_EQ(tally.unreported, 0);
    EXPECT_EQ(tally.forgedSecure, 0);
    EXPECT_EQ(tally.recordOverwrittenUnseen, 0);
    EXPECT_GT(tally.movedAside, 0);
    EXPECT_GT(tally.opened, 0);
    ServicesTest::EndRun();
}

}  // namespace
