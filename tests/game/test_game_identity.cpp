// The game's identity keeps the names and secrets its stored files and its scripts depend on.

#include <gtest/gtest.h>

#include "game/GameIdentity.h"
#include "platform/core/Settings.h"
#include "platform/data/EncryptedPrefs.h"
#include "platform/data/PreferenceStore.h"

namespace GameTest {
namespace {

TEST(GameIdentity, KeepsTheShippedPrefixAndTheDevelopmentStoresKeys) {
    const Engine::AppIdentity framework = Engine::AppIdentity::Current();
    ArmyBattle::UseGameIdentity();
    EXPECT_EQ(Engine::Settings::EnvironmentName("http.body_cap"), "ARMYBATTLE_HTTP_BODY_CAP");
    EXPECT_EQ(Engine::AppIdentity::Current().userAgent, "ArmyBattle");
    EXPECT_EQ(Engine::AppIdentity::Current().folderName, "armybattle");

    // The name the development host's store has always given "PlayerData": derived from the shipped
    // pass phrase and salt, so a stored game stays readable.
    Engine::PreferenceStore store;
    Engine::EncryptedPrefs prefs(store, Engine::AppIdentity::Current().devPrefsPassPhrase);
    EXPECT_EQ(prefs.StoredName("PlayerData"),
              "ep.9e8518db253f02c353a682a1770bd831c34f0990b888084ce792a8d38f02a527");
    Engine::AppIdentity::Set(framework);
}

}  // namespace
}  // namespace GameTest
