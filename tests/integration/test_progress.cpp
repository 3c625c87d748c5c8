// The player's progress across runs: saved on quit, read back by a new process on the same data
// directory, and a damaged stored record (the player's or the services') kept aside instead of being
// overwritten; on a device, what reaches the store's file and when.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sys/wait.h>
#include <csignal>

#include <chrono>

#include "persistence/IDataService.h"
#include "persistence/JsonSerializerModule.h"
#include "persistence/SecurePrefsModule.h"
#include "persistence/SecurePrefsUtilModule.h"
#include "persistence/SecurityPrefs.h"
#include "platform/data/Crypto.h"
#include "platform/data/EncryptedPrefs.h"
#include "tests/support/CommittedEntries.h"
#include "tests/support/ServicesScene.h"
#include "tests/support/TempDir.h"

using namespace ServicesTest;

namespace {

// Each test gets its own directory, and a run is the span between BeginRun and EndRun on it.
// TearDown ends whatever run the test left open; tests that ended their own run simply reach
// EndRun twice.
class ProgressTest : public ::testing::Test {
protected:
    void TearDown() override { EndRun(); }
    // Must stay above dir: members are initialised in declaration order, and dir takes its value
    // from temp.
    testing_support::TempDir temp{"progress"};
    std::filesystem::path dir = temp.Path();
};

// Runs `play` in a child process on `dir` and waits for it; the child leaves through the quit path.
void PlayInChild(const std::filesystem::path& dir, Engine::Role role,
                 const std::function<void(Engine::HeadlessHost&)>& play) {
    // A separate process takes its pool, prefs and log with it when it ends, so what the parent
    // reads afterwards can come only from the files in dir.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must not return into the test runner. An exception becomes status 1, and both ways
    // end in _exit, which skips the static destructors and exit handlers inherited from the
    // parent; that is also why the prefs are closed by hand.
    if (child == 0) {
        int status = 0;
        try {
            BeginRun(dir, role);
            Engine::HeadlessHost host;
            BuildScene(host);
            host.Frame();
            play(host);
            host.Quit();
            Engine::PlayerPrefs::Close();
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
}

// Error lines logged since `from` (a ring position) that contain `text`.
int ErrorsMentioning(std::size_t from, std::string_view text) {
    int count = 0;
    const auto& ring = Engine::Log::Ring();
    for (std::size_t i = from; i < ring.size(); ++i)
        count += ring[i].type == Engine::LogType::Error && ring[i].message.find(text) != std::string::npos;
    return count;
}

// The keys of the plain store that start with `prefix`.
std::vector<std::string> KeysStartingWith(std::string_view prefix) {
    std::vector<std::string> found;
    // The kept copies can be found by prefix because they are filed under their plain names, while
    // the secure stores file an entry under its StoredName.
    for (const auto& key : Engine::PlayerPrefs::Store().Keys())
        if (key.rfind(prefix, 0) == 0)
            found.push_back(key);
    return found;
}

}  // namespace

TEST_F(ProgressTest, TheRecordSavedOnQuitIsReadBackByTheNextProcess) {
    // The two roles use different secure stores, so each starts from an emptied directory and
    // proves its own round trip.
    for (Engine::Role role : {Engine::Role::DevelopmentHost, Engine::Role::Device}) {
        SCOPED_TRACE(role == Engine::Role::Device ? "on a device" : "in the host");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        PlayInChild(dir, role, [](Engine::HeadlessHost&) {
            auto record = Qarn::Pool::Get<Qarn::PlayerSecret>();
            record->level = 5;
            record->money = 123;
            record->currentUnitCount = 7;
        });

        BeginRun(dir, role);
        {
            Engine::HeadlessHost host;
            Scene scene = BuildScene(host);
            host.Frame();
            auto record = Qarn::Pool::Get<Qarn::PlayerSecret>();
            EXPECT_EQ(record->level, 5);
            EXPECT_EQ(record->money, 123);
            EXPECT_EQ(record->currentUnitCount, 7);
            EXPECT_EQ(scene.data->playerData, record)
                << "the controller saves the very instance the game changes";
            EXPECT_TRUE(scene.data->DamagedRecordKey().empty());
        }
        EndRun();
    }
}

TEST_F(ProgressTest, AFirstLaunchStartsFromTheDefaultRecord) {
    BeginRun(dir);
    Engine::HeadlessHost host;
    BuildScene(host);
    host.Frame();
    auto record = Qarn::Pool::Get<Qarn::PlayerSecret>();
    EXPECT_EQ(record->money, -1);
    EXPECT_EQ(record->level, 0);
    EXPECT_TRUE(record->isVibrate);
}

TEST_F(ProgressTest, ADamagedRecordIsKeptAsideAndTheGameStartsFromTheDefaults) {
    struct Case {
        const char* name;
        std::function<void(Qarn::IDataService&)> damage;
    };
    // The first case goes through the secure store, so it decrypts well and fails as JSON. The
    // second stores valid JSON and then changes the encrypted entry, so the failure comes at an
    // earlier stage.
    const Case cases[] = {
        {"text that is not JSON",
         [](Qarn::IDataService& secure) { secure.SetString("PlayerData", "{\"level\": 3,"); }},
        {"a stored entry that no longer decrypts",
         [](Qarn::IDataService& secure) {
             // The entry's stored name differs by role, so the lambda finds it as the key that was
             // not there before the write.
             auto before = Engine::PlayerPrefs::Store().Keys();
             secure.SetString("PlayerData", "{\"level\":3}");
             for (const auto& key : Engine::PlayerPrefs::Store().Keys())
                 if (std::find(before.begin(), before.end(), key) == before.end()) {
                     std::string raw = Engine::PlayerPrefs::GetString(key, "");
                     // Swaps the middle character for A, or for B if it already is A, so the entry
                     // surely changes while keeping its length.
                     raw[raw.size() / 2] = raw[raw.size() / 2] == 'A' ? 'B' : 'A';
                     Engine::PlayerPrefs::SetString(key, raw);
                 }
         }},
    };
    for (Engine::Role role : {Engine::Role::DevelopmentHost, Engine::Role::Device})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (role == Engine::Role::Device ? " on a device" : " in the host"));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            BeginRun(dir, role);
            {
                // No frame runs and no Quit follows, so the data controller does not save a record
                // of its own over the damaged one; Save on the store alone commits it.
                Engine::HeadlessHost host;
                Scene scene = BuildScene(host);
                c.damage(*scene.services->DataSecure());
                scene.services->DataSecure()->Save();
            }
            EndRun();

            BeginRun(dir, role);
            Engine::HeadlessHost host;
            Scene scene = BuildScene(host);
            host.Frame();
            std::string kept = scene.data->DamagedRecordKey();
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(kept.rfind("PlayerData.damaged.", 0), 0u);
            EXPECT_FALSE(Engine::PlayerPrefs::GetString(kept, "").empty());
            // Both damaged texts carry level 3, so 0 shows that nothing of them was taken over.
            EXPECT_EQ(Qarn::Pool::Get<Qarn::PlayerSecret>()->level, 0);
            bool reported = false;
            for (const auto& entry : Engine::Log::Ring())
                reported |=
                    entry.type == Engine::LogType::Error && entry.message.find(kept) != std::string::npos;
            EXPECT_TRUE(reported);

            host.Quit();  // the default record is written now; the damaged text stays where it was kept
            EXPECT_FALSE(Engine::PlayerPrefs::GetString(kept, "").empty());
            EndRun();
        }
}

// Each of these decrypts to text the record cannot take: it is kept aside like an undecryptable one.
TEST_F(ProgressTest, AStoredRecordThatDoesNotParseIsKeptAsideOnADevice) {
    // 4294967300 is 2^32 + 4: cut to 32 bits it would pass as level 4, so the range has to be
    // checked before the value is narrowed.
    const char* texts[] = {
        "[1,2]",                   // not a JSON object
        "null",                    // not a JSON object either, though the serializer reads it as none
        "{\"level\":4.5}",         // a member of the wrong type
        "{\"level\":\"x\"}",       // another
        "{\"level\":4294967300}",  // beyond a 32-bit number: no value the record can hold
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        BeginRun(dir, Engine::Role::Device);
        ::SecurityPrefs::SetString("PlayerData", text);
        // The raw stored entry, still encrypted, so the later comparison shows that the copy was
        // kept exactly as it was and not as decrypted text.
        const std::string stored = Engine::PlayerPrefs::GetString(::SecurityPrefs::StoredName("PlayerData"));
        EndRun();

        BeginRun(dir, Engine::Role::Device);
        Engine::Log::ClearRing();
        const std::size_t logFrom = 0;
        {
            Engine::HeadlessHost host;
            Scene scene = BuildScene(host);
            host.Frame();
            const std::string kept = scene.data->DamagedRecordKey();
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(Engine::PlayerPrefs::GetString(kept, ""), stored);
            EXPECT_EQ(ErrorsMentioning(logFrom, kept), 1);
            // Comparing the whole record as JSON catches a member that was filled before parsing
            // failed.
            EXPECT_EQ(Engine::Json::ToJson(*Qarn::Pool::Get<Qarn::PlayerSecret>()),
                      Engine::Json::ToJson(Qarn::PlayerSecret{}));
            host.Quit();
        }
        EndRun();
    }
}

TEST_F(ProgressTest, AcceptsTheBoundsOfEveryRange) {
    BeginRun(dir, Engine::Role::Device);
    ::SecurityPrefs::SetString("PlayerData", "{\"level\":2000,\"currentUnitCount\":2000,\"money\":-1}");
    Engine::HeadlessHost host;
    Scene scene = BuildScene(host);
    host.Frame();
    EXPECT_TRUE(scene.data->DamagedRecordKey().empty());
    // The text spells out 2000 while the checks use kRecordBounds, so a changed maximum fails here
    // until the text follows. The lowest money, -1, is covered by the empty damaged key.
    EXPECT_EQ(Qarn::Pool::Get<Qarn::PlayerSecret>()->level, kRecordBounds.maxLevel);
    EXPECT_EQ(Qarn::Pool::Get<Qarn::PlayerSecret>()->currentUnitCount, kRecordBounds.maxUnitCount);
}

// A damaged service record once stopped every start on a device. It now counts as absent: kept aside
// once, reported once, the player's progress untouched, and the next start is a clean one.
TEST_F(ProgressTest, ADamagedServiceRecordIsKeptAsideOnceAndTheGameStartsTwiceInARow) {
    // The stored name of the record in the secure store of the role that runs.
    auto storedName = [] {
        // Chosen when called, not when defined: the role comes from the current run, so it must be
        // called between BeginRun and EndRun.
        return Engine::Application::IsDevelopmentHost()
                   ? Engine::EncryptedPrefs::Shared().StoredName("ServiceData")
                   : ::SecurityPrefs::StoredName("ServiceData");
    };
    // Writes past the secure store, straight under the stored name, so the entry is already bad
    // before any decryption; secureText below encrypts its text properly and moves the failure on
    // to parsing.
    auto rawEntry = [storedName](std::string raw) {
        return [storedName, raw](Qarn::IDataService&) { Engine::PlayerPrefs::SetString(storedName(), raw); };
    };
    auto secureText = [](std::string text) {
        return [text](Qarn::IDataService& secure) { secure.SetString("ServiceData", text); };
    };
    // Ten bytes decode from Base64 but are not a whole number of cipher blocks. The 48 random
    // bytes of the next case get past the length and must be rejected later.
    const Engine::Bytes tenBytes(10, 0x42);
    struct Case {
        const char* name;
        std::function<void(Qarn::IDataService&)> damage;
    };
    const Case cases[] = {
        {"text that is not Base64", rawEntry("not*base64!")},
        {"Base64 that is not whole blocks", rawEntry(Engine::Crypto::Base64Encode(tenBytes))},
        {"Base64 of random bytes", rawEntry(Engine::Crypto::Base64Encode(Engine::Crypto::RandomBytes(48)))},
        {"broken JSON", secureText("{\"timeCheckType\":")},
        {"a check type that is a string", secureText("{\"timeCheckType\":\"AllOnline\"}")},
    };
    for (Engine::Role role : {Engine::Role::Device, Engine::Role::DevelopmentHost})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (role == Engine::Role::Device ? " on a device" : " in the host"));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            BeginRun(dir, role);
            {
                Engine::HeadlessHost host;
                BuildScene(host);
                host.Frame();
                // Player progress stored beside the service record, in values unlike the defaults
                // of 0 and -1, so a reset would show in either start.
                Qarn::Pool::Get<Qarn::PlayerSecret>()->level = 4;
                Qarn::Pool::Get<Qarn::PlayerSecret>()->money = 77;
                host.Quit();
            }
            // The damage is done after the scene has quit and gone, with bare stores on the open
            // run, so no services controller is left to save a good record over it.
            Qarn::JsonSerializerModule json;
            Qarn::SecurePrefsModule deviceStore(json);
            Qarn::SecurePrefsUtilModule hostStore(json);
            c.damage(role == Engine::Role::Device ? static_cast<Qarn::IDataService&>(deviceStore)
                                                  : hostStore);
            const std::string stored = Engine::PlayerPrefs::GetString(storedName());
            EndRun();

            std::string kept;
            // The first start finds the damaged record, keeps a copy and reports it. Its Quit
            // saves, so the second finds a readable record: it must log no error, add no second
            // copy and leave the first one, still equal to the stored text, under the same key.
            for (int start = 1; start <= 2; ++start) {
                SCOPED_TRACE("start " + std::to_string(start));
                BeginRun(dir, role);
                Engine::Log::ClearRing();
                const std::size_t logFrom = 0;
                Engine::HeadlessHost host;
                Scene scene = BuildScene(host);
                host.RunFrames(3);
                EXPECT_TRUE(scene.services->isInitAwake);
                EXPECT_EQ(Qarn::Pool::Get<Qarn::ServiceData>()->timeCheckType,
                          Qarn::TimeCheckType::AllOffline);
                EXPECT_EQ(Qarn::Pool::Get<Qarn::PlayerSecret>()->level, 4);
                EXPECT_EQ(Qarn::Pool::Get<Qarn::PlayerSecret>()->money, 77);
                EXPECT_TRUE(scene.data->DamagedRecordKey().empty());
                auto keptKeys = KeysStartingWith("ServiceData.damaged.");
                ASSERT_EQ(keptKeys.size(), 1u);
                if (start == 1) {
                    kept = keptKeys[0];
                    EXPECT_EQ(ErrorsMentioning(logFrom, "service record"), 1);
                } else {
                    EXPECT_EQ(keptKeys[0], kept);
                    EXPECT_EQ(ErrorsMentioning(logFrom, "service record"), 0);
                }
                EXPECT_EQ(Engine::PlayerPrefs::GetString(kept, ""), stored);
                host.Quit();
                EndRun();
            }
        }
}

// A service record that reads is used: a check type this build does not know becomes the default one,
// with a warning, and the rest of the record stays.
TEST_F(ProgressTest, AnUnknownCheckTypeInTheServiceRecordBecomesTheDefault) {
    BeginRun(dir, Engine::Role::Device);
    ::SecurityPrefs::SetString("ServiceData", R"({"isInterFallbackForReward":true,"timeCheckType":7})");
    Engine::Log::ClearRing();
    Engine::HeadlessHost host;
    BuildScene(host);
    host.Frame();
    EXPECT_EQ(Qarn::Pool::Get<Qarn::ServiceData>()->timeCheckType, Qarn::TimeCheckType::AllOffline);
    // The flag stored beside type 7 must come through: only the unknown member is replaced, and no
    // copy is set aside.
    EXPECT_TRUE(Qarn::Pool::Get<Qarn::ServiceData>()->isInterFallbackForReward);
    EXPECT_TRUE(KeysStartingWith("ServiceData.damaged.").empty());
    int warnings = 0;
    for (const Engine::LogEntry& entry : Engine::Log::Ring())
        warnings += entry.type == Engine::LogType::Warning &&
                    entry.message.find("timeCheckType 7") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

// While another process holds a write transaction on the store, a pause cannot save: both controllers
// say so at error level, and the progress goes in with the next save that can write.
TEST_F(ProgressTest, ASaveThatFailsIsReportedByBothControllersAndGoesInLater) {
    BeginRun(dir, Engine::Role::Device);
    Engine::PlayerPrefs::Store().SetBusyTimeout(std::chrono::milliseconds(50));
    {
        Engine::HeadlessHost host;
        BuildScene(host);
        host.Frame();
        Qarn::Pool::Get<Qarn::PlayerSecret>()->level = 9;
        {
            // No file may grow while the app pauses: the journal cannot take the commit, as on a full disk.
            rlimit before{};
            ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
            // Writing past the file size limit raises SIGXFSZ, which by default ends the process.
            // Ignored, the write fails with an error instead, which the store can report.
            auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit drops to 0; the hard limit stays, since an unprivileged process
            // could not raise it again to restore the old value.
            rlimit none{0, before.rlim_max};
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
            Engine::Log::ClearRing();
            // Limit and handler are put back right after the pause, so Quit below can write: it is
            // the later save that brings level 9 into the file.
            host.Pause();
            ::setrlimit(RLIMIT_FSIZE, &before);
            ::signal(SIGXFSZ, oldHandler);
        }
        EXPECT_EQ(ErrorsMentioning(0, "player's progress could not be saved"), 1);
        EXPECT_EQ(ErrorsMentioning(0, "service record could not be saved"), 1);
        host.Quit();
    }
    EndRun();
    BeginRun(dir, Engine::Role::Device);
    Engine::HeadlessHost host;
    BuildScene(host);
    host.Frame();
    EXPECT_EQ(Qarn::Pool::Get<Qarn::PlayerSecret>()->level, 9);
}

namespace {

// Compared character by character, so a member added, renamed or moved breaks the tests that use
// it.
constexpr const char* kDefaultRecordText =
    R"({"isNoAds":false,"highScore":0,"currentUnitCount":0,"level":0,"money":-1,"isVibrate":true})";

// The game's scene on a device, on the SQLite store in `dir`.
class DeviceProgressTest : public ProgressTest {
protected:
    void SetUp() override {
        ProgressTest::SetUp();
        BeginRun(dir, Engine::Role::Device);
    }
    std::optional<std::string> StoredRecord() const { return CommittedSecureText(dir, "PlayerData"); }
};

}  // namespace

TEST_F(DeviceProgressTest, APauseWritesExactlyTheSixMembersOfTheRecordInOrder) {
    Engine::HeadlessHost host;
    BuildScene(host);
    host.Frame();
    EXPECT_FALSE(StoredRecord().has_value());
    host.Pause();
    EXPECT_EQ(StoredRecord(), kDefaultRecordText);
}

TEST_F(DeviceProgressTest, AChangeReachesTheFileOnlyAtTheNextPauseOrQuit) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "pause");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        BeginRun(dir, Engine::Role::Device);
        Engine::HeadlessHost host;
        BuildScene(host);
        host.Frame();
        // Puts the default record in the file first, so the check during play has something to
        // compare with that a change would alter.
        host.Pause();
        host.Resume();

        auto record = Qarn::Pool::Get<Qarn::PlayerSecret>();
        record->money = 40;  // a soldier bought
        record->currentUnitCount = 1;
        host.RunFrames(60);
        // Had the game handed its changes to the store without committing them, this commit would
        // carry them into the file and the next check would fail.
        Engine::PlayerPrefs::Save();  // another part commits the store meanwhile
        EXPECT_EQ(StoredRecord(), kDefaultRecordText) << "the change stays in memory during play";

        quit ? host.Quit() : host.Pause();
        EXPECT_EQ(
            StoredRecord(),
            R"({"isNoAds":false,"highScore":0,"currentUnitCount":1,"level":0,"money":40,"isVibrate":true})");
        Engine::PlayerPrefs::Close();
    }
}

// All six members are stored with values other than the defaults: true, 9, 4, 6, 250 and false. A
// member that Init left alone would therefore show in the final text.
TEST_F(DeviceProgressTest, ResettingTheRecordAndQuittingStoresTheDefaults) {
    {
        Engine::HeadlessHost host;
        BuildScene(host);
        host.Frame();
        *Qarn::Pool::Get<Qarn::PlayerSecret>() = {true, 9, 4, 6, 250, false};
        host.Quit();
    }
    ASSERT_NE(StoredRecord(), kDefaultRecordText);
    Engine::PlayerPrefs::Close();

    BeginRun(dir, Engine::Role::Device);
    Engine::HeadlessHost host;
    BuildScene(host);
    host.Frame();
    auto record = Qarn::Pool::Get<Qarn::PlayerSecret>();
    ASSERT_EQ(record->money, 250) << "the stored record was loaded";
    // Resets the pooled instance in place, the same one the data controller saves; pointing the
    // local variable at a new record would change nothing.
    record->Init();
    host.Quit();
    EXPECT_EQ(StoredRecord(), kDefaultRecordText);
}

TEST_F(DeviceProgressTest, APauseBeforeTheFirstFrameWritesNoRecord) {
    Engine::HeadlessHost host;
    BuildScene(host);  // woken, not yet started
    // The record is not loaded before the first frame, so saving it now could put defaults over
    // stored progress.
    host.Pause();
    // Proves that the pause did save, so the missing player record is not just a pause without
    // effect.
    EXPECT_TRUE(CommittedEntry(dir, SecurityPrefs::StoredName("ServiceData")).has_value())
        << "the stores were saved";
    EXPECT_FALSE(StoredRecord().has_value());
}

TEST_F(DeviceProgressTest, WithoutAServicesControllerPauseAndQuitDoNothing) {
    Engine::HeadlessHost host;
    Qarn::DataController* data = nullptr;
    // The scene holds the data controller alone, so it finds no services and its dataService stays
    // null; pause, resume and quit must cope with that.
    host.LoadScene(
        [&] { data = &host.GetWorld().CreateObject("DataController").AddComponent<Qarn::DataController>(); });
    host.Frame();
    EXPECT_EQ(data->dataService, nullptr);
    Qarn::Pool::Get<Qarn::PlayerSecret>()->money = 40;
    host.Pause();
    host.Resume();
    host.Quit();
    // Without a file the first half is false and StoredRecord is not called; if a file exists, it
    // must hold no record.
    EXPECT_FALSE(std::filesystem::exists(dir / "prefs.sqlite3") && StoredRecord().has_value());
}
