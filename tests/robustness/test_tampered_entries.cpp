// Random edits of the secure store's encrypted entries: none may crash, no error may escape other than
// the documented ones (CryptoError for a text that is not Base64 or does not decrypt, the JSON
// service's error for a verified text that is not the record), and no edited value whose digest does
// not match may be read back. An independent decoder (tests/persistence/ReferenceCrypto.h) decides
// what a correct reading is. The setting "robustness.tamper_cases" changes the count (10,000).

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PlayerSecret.h"
#include "persistence/SecurePrefsModule.h"
#include "persistence/SecurityPrefs.h"
#include "platform/core/Settings.h"
#include "platform/data/Crypto.h"
#include "platform/data/JsonRecord.h"
#include "platform/data/PlayerPrefs.h"
#include "tests/persistence/ReferenceCrypto.h"

namespace {

enum class Edit { FlipByte, Truncate, SwapKeys, RandomBase64, FlipCipherBit, WrongDigest, Count };

struct Tally {
    int cases = 0;
    int escaped = 0;          // an error outside the documented paths
    int forgedAccepted = 0;   // a value read back that the reference decoder rejects or reads otherwise
    int genuineRefused = 0;   // a value the reference decoder verifies but the store refused
    int swappedAccepted = 0;  // an entry moved from another key, verified, and read under this key
    int thrown = 0;           // documented CryptoError
    int jsonErrors = 0;       // a verified text that is not the record's JSON (documented)
    int absent = 0;           // read as absent
    int accepted = 0;         // read back as a verified value
};

std::string RandomBytes(std::mt19937& random, std::size_t length) {
    std::string bytes(length, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

class TamperedEntries : public ::testing::Test {
protected:
    void SetUp() override { Engine::PlayerPrefs::UseInMemory(); }
    void TearDown() override { Engine::PlayerPrefs::UseInMemory(); }
    Qarn::JsonSerializerModule json;
    Qarn::SecurePrefsModule store{json};
    reference::ShippedKeys keys;
};

TEST_F(TamperedEntries, NoEditedEntryIsAcceptedUnlessItsDigestMatches) {
    Qarn::PlayerSecret record;
    record.level = 41;
    record.money = 12345;
    record.currentUnitCount = 17;
    store.SetObject("PlayerData", record);
    store.SetInt("Score.Best", 987654);
    store.SetFloat("Volume", 0.25f);
    store.SetString("ServerUrl", "http://127.0.0.1:9/helper/get_time_utc");
    store.SetString("Long", std::string(300, 'x') + "end");
    store.SetString("One", "1");
    const std::vector<std::string> keyNames = {"PlayerData", "Score.Best", "Volume",
                                               "ServerUrl",  "Long",       "One"};
    std::vector<std::string> originals;
    for (const auto& key : keyNames)
        originals.push_back(Engine::PlayerPrefs::GetString(SecurityPrefs::StoredName(key)));

    const int total = static_cast<int>(Engine::Settings::GetInt("robustness.tamper_cases", 10000));
    std::mt19937 random(20261223);
    Tally tally;
    constexpr std::string_view kDefault = "\x01none";
    for (int i = 0; i < total; ++i) {
        for (std::size_t k = 0; k < keyNames.size(); ++k)
            Engine::PlayerPrefs::SetString(SecurityPrefs::StoredName(keyNames[k]), originals[k]);
        const std::size_t target = random() % keyNames.size();
        const std::string& key = keyNames[target];
        std::string stored = originals[target];
        const auto edit = static_cast<Edit>(random() % static_cast<unsigned>(Edit::Count));
        bool swapped = false;
        switch (edit) {
            case Edit::FlipByte:
                stored[random() % stored.size()] ^= static_cast<char>(1 + random() % 255);
                break;
            case Edit::Truncate:
                stored.resize(random() % stored.size());
                break;
            case Edit::SwapKeys: {
                std::size_t other = (target + 1 + random() % (keyNames.size() - 1)) % keyNames.size();
                stored = originals[other];
                Engine::PlayerPrefs::SetString(SecurityPrefs::StoredName(keyNames[other]), originals[target]);
                swapped = true;
                break;
            }
            case Edit::RandomBase64:
                stored = Engine::Crypto::Base64Encode(Engine::Bytes([&] {
                    std::string raw = RandomBytes(random, random() % 96);
                    return Engine::Bytes(raw.begin(), raw.end());
                }()));
                break;
            case Edit::FlipCipherBit: {
                Engine::Bytes cipher = *Engine::Crypto::Base64Decode(stored);
                cipher[random() % cipher.size()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                stored = Engine::Crypto::Base64Encode(cipher);
                break;
            }
            case Edit::WrongDigest: {
                // A value of the forger's choice under a well-formed encryption, with a digest that is
                // not the value's (a random one, or the real digest of another value).
                std::string value = RandomBytes(random, 1 + random() % 40);
                std::string digest =
                    (random() & 1) ? reference::Md5Hex(value + "x") : RandomBytes(random, 32);
                stored = keys.Encode(value + digest);
                break;
            }
            case Edit::Count:
                break;
        }
        Engine::PlayerPrefs::SetString(SecurityPrefs::StoredName(key), stored);
        ++tally.cases;

        std::optional<std::string> expected = keys.Decode(stored);
        if (expected && expected->empty())
            expected.reset();
        try {
            const std::string value = store.GetString(key, kDefault);
            if (value == kDefault) {
                ++tally.absent;
                if (expected)
                    ++tally.genuineRefused;
            } else if (value != expected) {
                ++tally.forgedAccepted;
            } else {
                ++tally.accepted;
                tally.swappedAccepted += swapped ? 1 : 0;
            }
            if (store.HasKey(key) != (value != kDefault))
                ++tally.escaped;
            (void)store.GetInt(key, -7);
            (void)store.GetFloat(key, -7.0f);
            (void)store.GetBool(key, true);
            try {
                (void)store.GetObject<Qarn::PlayerSecret>(key, Qarn::PlayerSecret{});
            } catch (const Engine::Json::Error&) {
                ++tally.jsonErrors;
            }
        } catch (const Engine::CryptoError&) {
            ++tally.thrown;
            if (expected)
                ++tally.genuineRefused;
        } catch (...) {
            ++tally.escaped;
        }
    }
    std::printf(
        "tampered entries: %d edits, %d escaped errors, %d forged values accepted, %d verified values "
        "refused; %d read as absent, %d failed to decrypt, %d verified (%d of them swapped from another "
        "key), %d verified texts that are not the record's JSON\n",
        tally.cases, tally.escaped, tally.forgedAccepted, tally.genuineRefused, tally.absent, tally.thrown,
        tally.accepted, tally.swappedAccepted, tally.jsonErrors);
    EXPECT_EQ(tally.cases, total);
    EXPECT_EQ(tally.escaped, 0);
    EXPECT_EQ(tally.forgedAccepted, 0);
    EXPECT_EQ(tally.genuineRefused, 0);
    // Every kind of edit was drawn, the refused ones included.
    EXPECT_GT(tally.absent, total / 20);
    EXPECT_GT(tally.thrown, total / 20);
}

}  // namespace
