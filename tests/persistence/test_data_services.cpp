/*
 * Runs one set of behavioural checks against three IDataService implementations, then looks at the
 * development host store, the two JSON services and the player record separately. The fixture
 * makes a new store for each test from a factory table, on top of preferences held in memory.
 * Typed values go in through setters and come back through getters that take the value to return
 * when nothing usable is found. Records travel the same way as JSON text produced by the service
 * the store was made with.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "persistence/EngineJsonModule.h"
#include "persistence/JsonSerializerModule.h"
#include "persistence/PlayerSecret.h"
#include "persistence/PrefsModule.h"
#include "persistence/SecurePrefsModule.h"
#include "persistence/SecurePrefsUtilModule.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"

namespace sample {
// Shares only `level` with PlayerSecret, so writing this type and reading the other meets both an
// unknown member and missing ones.
struct Wide {
    std::int32_t level = 0;
    std::int32_t extra = 0;
};
ENGINE_JSON_RECORD(Wide, level, extra)
}  // namespace sample

namespace {

using Qarn::IDataService;
using Qarn::PlayerSecret;

// Holds a factory, not a finished store, because a store needs the JSON service that belongs to
// the running fixture.
struct StoreKind {
    const char* name;
    std::function<std::unique_ptr<IDataService>(Qarn::IJsonService&)> make;
};

// The names become test name suffixes, so they must be unique and made of letters, digits or
// underscores. The cross-store test also uses them to skip the store under test.
const StoreKind kStores[] = {
    {"Plain", [](Qarn::IJsonService& json) { return std::make_unique<Qarn::PrefsModule>(json); }},
    {"DevelopmentHost",
     [](Qarn::IJsonService& json) { return std::make_unique<Qarn::SecurePrefsUtilModule>(json); }},
    {"Device", [](Qarn::IJsonService& json) { return std::make_unique<Qarn::SecurePrefsModule>(json); }},
};

class DataServiceTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::PlayerPrefs::UseInMemory();
        store = GetParam().make(json);
    }
    void TearDown() override { Engine::PlayerPrefs::UseInMemory(); }
    // Declared before `store`: members are destroyed in reverse order, so the service outlives the
    // module that was made with a reference to it.
    Qarn::JsonSerializerModule json;
    std::unique_ptr<IDataService> store;
};

TEST_P(DataServiceTest, ValuesAreReadBackBeforeAnySave) {
    store->SetInt("int", -123);
    store->SetFloat("float", 0.1f);
    store->SetString("text", "Grüße");
    EXPECT_EQ(store->GetInt("int", 0), -123);
    // Compared exactly: a store that keeps floats as text has to write enough digits for 0.1f to
    // come back as the same number.
    EXPECT_EQ(store->GetFloat("float", 0), 0.1f);
    EXPECT_EQ(store->GetString("text", ""), "Grüße");
    EXPECT_EQ(store->GetInt("missing", 9), 9);
    EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");
    EXPECT_TRUE(store->HasKey("int"));
    EXPECT_FALSE(store->HasKey("missing"));
    store->Save();
    EXPECT_EQ(store->GetInt("int", 0), -123);
}

TEST_P(DataServiceTest, BooleansAreTheIntegersOneAndZero) {
    store->SetBool("on", true);
    store->SetBool("off", false);
    EXPECT_EQ(store->GetInt("on", 0), 1);
    // The default of 5 differs from the stored 0, so a lost entry could not pass for a stored
    // false.
    EXPECT_EQ(store->GetInt("off", 5), 0);
    EXPECT_TRUE(store->GetBool("on", false));
    EXPECT_FALSE(store->GetBool("off", true));
    // With -1 stored, the result follows whichever default is passed, just as for a missing key,
    // while 7 reads as true even against a default of false.
    store->SetInt("minus one", -1);
    EXPECT_TRUE(store->GetBool("minus one", true));
    EXPECT_FALSE(store->GetBool("minus one", false));
    store->SetInt("seven", 7);
    EXPECT_TRUE(store->GetBool("seven", false));
    EXPECT_TRUE(store->GetBool("never", true));
    EXPECT_FALSE(store->GetBool("never", false));
}

TEST_P(DataServiceTest, RecordsAreJsonTextsWithDefaultsForWhatIsMissing) {
    PlayerSecret fallback;
    fallback.money = 77;
    fallback.level = 4;
    // Nothing is stored yet, so the caller's record comes back with 77 and 4, not a fresh one
    // whose money would be -1.
    PlayerSecret read = store->GetObject("PlayerData", fallback);
    EXPECT_EQ(read.money, 77);
    EXPECT_EQ(read.level, 4);

    PlayerSecret secret;
    secret.isNoAds = true;
    secret.level = 12;
    secret.money = 350;
    store->SetObject("PlayerData", secret);
    EXPECT_EQ(
        store->GetString("PlayerData", ""),
        R"({"isNoAds":true,"highScore":0,"currentUnitCount":0,"level":12,"money":350,"isVibrate":true})");
    read = store->GetObject("PlayerData", PlayerSecret{});
    EXPECT_TRUE(read.isNoAds);
    EXPECT_EQ(read.level, 12);
    EXPECT_EQ(read.money, 350);

    // An extra stored member is dropped; a missing one reads as its default.
    store->SetObject("wide", sample::Wide{3, 9});
    read = store->GetObject("wide", PlayerSecret{});
    EXPECT_EQ(read.level, 3);
    EXPECT_EQ(read.money, -1);
    EXPECT_TRUE(read.isVibrate);

    // JSON null is valid text without a record in it, so the fallback is returned. Text that
    // breaks off inside an object throws instead, and the fallback does not hide it.
    store->SetString("null", "null");
    EXPECT_EQ(store->GetObject("null", fallback).money, 77);
    store->SetString("broken", "{\"level\":");
    EXPECT_THROW(store->GetObject("broken", fallback), Engine::Json::Error);
}

TEST_P(DataServiceTest, LoadNeverCallsBack) {
    bool called = false;
    store->Load([&] { called = true; });
    EXPECT_FALSE(called);
}

TEST_P(DataServiceTest, AValueWrittenThroughOneStoreIsNotFoundThroughAnother) {
    store->SetString("shared key", "value");
    store->SetInt("PlayerData", 1);
    for (const StoreKind& other : kStores) {
        if (std::string(other.name) == GetParam().name)
            continue;
        // Made after the writes and over the same preferences, so a hit here would mean that two
        // modules share both stored names and format.
        auto otherStore = other.make(json);
        EXPECT_FALSE(otherStore->HasKey("shared key")) << other.name;
        EXPECT_EQ(otherStore->GetString("shared key", "none"), "none") << other.name;
        EXPECT_EQ(otherStore->GetObject("PlayerData", PlayerSecret{}).money, -1) << other.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, DataServiceTest, ::testing::ValuesIn(kStores),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DevelopmentHostStore, KeepsNamesAndValuesOutOfTheClear) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::PlayerPrefs::UseInMemory();
    Qarn::JsonSerializerModule json;
    Qarn::SecurePrefsUtilModule store(json);
    store.SetString("ServerUrl", "https://time.example");
    store.SetFloat("volume", 0.75f);
    for (const std::string& name : Engine::PlayerPrefs::Store().Keys()) {
        EXPECT_EQ(name.find("ServerUrl"), std::string::npos);
        std::string stored = Engine::PlayerPrefs::GetString(name, "");
        EXPECT_EQ(stored.find("example"), std::string::npos);
        EXPECT_EQ(stored.find("0.75"), std::string::npos);
        // A tampered value reads as absent.
        stored[stored.size() / 2] = stored[stored.size() / 2] == 'A' ? 'B' : 'A';
        // The middle character becomes A, or B if it already was A, so the text is sure to change
        // while its length stays the same. Rewriting an existing name adds no key to the set being
        // walked.
        Engine::PlayerPrefs::SetString(name, stored);
    }
    EXPECT_EQ(store.GetString("ServerUrl", "none"), "none");
    EXPECT_FALSE(store.HasKey("volume"));
    // Values of one type do not read as another.
    store.SetString("typed", "5");
    // The text would parse as an integer, so getting -3 shows that the type used for writing
    // counts, not the look of the value.
    EXPECT_EQ(store.GetInt("typed", -3), -3);
    Engine::PlayerPrefs::UseInMemory();
}

TEST(JsonServices, GeneralSerializerAndEngineUtilityAgreeOnTextButNotOnEmptyInput) {
    Qarn::JsonSerializerModule general;
    Qarn::EngineJsonModule engine;
    PlayerSecret secret;
    secret.highScore = 5;
    EXPECT_EQ(general.ToJson(secret), engine.ToJson(secret));
    EXPECT_EQ(general.FromJson<PlayerSecret>(general.ToJson(secret))->highScore, 5);
    EXPECT_EQ(engine.FromJson<PlayerSecret>(general.ToJson(secret))->highScore, 5);
    // Empty input gives an empty result from one service and an exception from the other, so
    // callers cannot swap the two without handling both.
    EXPECT_FALSE(general.FromJson<PlayerSecret>(""));
    EXPECT_THROW(engine.FromJson<PlayerSecret>(""), Engine::Json::Error);
}

TEST(PlayerSecretRecord, InitPutsEveryFieldBackToItsDefault) {
    // Each field starts away from its default, so one that Init left untouched would show up in
    // the JSON text.
    PlayerSecret secret{true, 10, 20, 30, 40, false};
    secret.Init();
    Qarn::JsonSerializerModule json;
    EXPECT_EQ(
        json.ToJson(secret),
        R"({"isNoAds":false,"highScore":0,"currentUnitCount":0,"level":0,"money":-1,"isVibrate":true})");
}

}  // namespace
