/*
 * Checks SecurityPrefs against a separately written decoder, in both directions: entries it wrote
 * are decoded from the raw preferences, and raw entries made by hand are planted for it to read. A
 * stored name is the MD5 of the key followed by a derived salt text. A stored value is Base64 over
 * AES-CBC of the value with its own MD5 digest appended. A read ends in the value, the caller's
 * default or a CryptoError, and the tampering tests pin down which failure leads where. Keys
 * depend on process-wide settings, so a test that changes those has to clear them again.
 */
#include <gtest/gtest.h>

#include <regex>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PlayerSecret.h"
#include "persistence/SecurePrefsModule.h"
#include "persistence/SecurityPrefs.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/data/Culture.h"
#include "platform/data/PlayerPrefs.h"
#include "tests/persistence/ReferenceCrypto.h"

namespace {

using Engine::CryptoError;
using Engine::PlayerPrefs;

/// `value` followed by the digest of `digestOf` (the value itself for an honest entry).
std::string Payload(std::string value, std::string_view digestOf) {
    // The digest adds 32 hex characters: "250" becomes 35 bytes, which Encode then pads with 13
    // more to reach 48, three AES blocks.
    value += reference::Md5Hex(digestOf);
    return value;
}

class SecurityPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        PlayerPrefs::UseInMemory();
    }
    void TearDown() override {
        // The current culture outlives a test. Without this call the one left by the number test
        // would change how later tests write floats.
        Engine::Culture::SetCurrent("");
        PlayerPrefs::UseInMemory();
    }
    /// The one entry in the preference store: its name and stored text.
    std::pair<std::string, std::string> OnlyEntry() const {
        auto keys = PlayerPrefs::Store().Keys();
        EXPECT_EQ(keys.size(), 1u);
        // A failed EXPECT does not leave the function, so the empty case needs its own exit before
        // `keys[0]` is read.
        if (keys.empty())
            return {};
        return {keys[0], PlayerPrefs::GetString(keys[0], "")};
    }
    const reference::ShippedKeys& shipped = Shipped();
    // Derived once per process and shared by the tests, since it costs 4000 HMAC computations:
    // 1000 for the 16 bytes of name salt, which fit one 20-byte block, and 3000 for the 48 bytes
    // of key and IV, which need three.
    static const reference::ShippedKeys& Shipped() {
        static reference::ShippedKeys keys;
        return keys;
    }
};

TEST_F(SecurityPrefsTest, EntriesDecodeWithTheReferenceComputation) {
    SecurityPrefs::SetString("PlayerData", "{\"level\":3}");
    auto [name, stored] = OnlyEntry();
    EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{32}"))) << name;
    EXPECT_EQ(name, shipped.StoredName("PlayerData"));
    auto cipher = reference::FromBase64(stored);
    ASSERT_TRUE(cipher);
    EXPECT_EQ(cipher->size() % 16, 0u);
    EXPECT_EQ(shipped.Decode(stored), "{\"level\":3}");
    EXPECT_EQ(SecurityPrefs::StoredName("PlayerData"), name);
    EXPECT_EQ(SecurityPrefs::DeriveKeys().saltForKey, shipped.saltForKey);
    // 16 derived bytes make 4 * ((16 + 2) / 3) = 24 Base64 characters.
    EXPECT_EQ(shipped.saltForKey.size(), 24u);
}

TEST_F(SecurityPrefsTest, EntriesWrittenByHandInTheFormatAreRead) {
    // Neither the name nor the text comes from SecurityPrefs, so the read has to find the name,
    // decrypt, match the digest and parse the number purely by the format.
    PlayerPrefs::SetString(shipped.StoredName("coins"), shipped.Encode(Payload("250", "250")));
    EXPECT_EQ(SecurityPrefs::GetInt("coins", 0), 250);
    EXPECT_TRUE(SecurityPrefs::HasKey("coins"));
}

TEST_F(SecurityPrefsTest, AnyNonEmptyValueReadsBackUnchangedAndEqualValuesEncryptEqually) {
    // The lengths sit around block borders once the digest is added: 15 gives 47 bytes and one
    // byte of padding, while 16 gives 48, already whole blocks, and so gains a full block of
    // padding to reach 64.
    for (std::size_t length : {1u, 15u, 16u, 31u, 32u, 33u, 200u, 5000u}) {
        std::string value(length, 'v');
        // A first character unlike the rest makes a shifted result compare unequal.
        value[0] = 'x';
        const std::string key = std::string("k").append(std::to_string(length));
        SecurityPrefs::SetString(key, value);
        EXPECT_EQ(SecurityPrefs::GetString(key, "default"), value) << length;
    }
    SecurityPrefs::SetString("unicode", "Grüße \u2603 \U0001F600");
    EXPECT_EQ(SecurityPrefs::GetString("unicode", ""), "Grüße \u2603 \U0001F600");

    PlayerPrefs::DeleteAll();
    SecurityPrefs::SetString("first", "same");
    SecurityPrefs::SetString("second", "same");
    // Key and IV are the same for both entries and nothing random is mixed in, so equal values
    // give equal stored texts even under different names.
    EXPECT_EQ(PlayerPrefs::GetString(shipped.StoredName("first"), ""),
              PlayerPrefs::GetString(shipped.StoredName("second"), ""));
}

TEST_F(SecurityPrefsTest, EmptyValuesAndMissingEntriesReadAsAbsent) {
    // Storing an empty text cannot be told from storing nothing: HasKey answers false and the
    // getter returns its default.
    SecurityPrefs::SetString("empty", "");
    EXPECT_EQ(SecurityPrefs::GetString("empty", "default"), "default");
    EXPECT_FALSE(SecurityPrefs::HasKey("empty"));
    EXPECT_FALSE(SecurityPrefs::HasKey("never"));
    EXPECT_EQ(SecurityPrefs::GetInt("never", 5), 5);
    EXPECT_EQ(SecurityPrefs::GetLong("never", -5), -5);
    EXPECT_EQ(SecurityPrefs::GetFloat("never", 1.5f), 1.5f);
}

TEST_F(SecurityPrefsTest, NumbersAreCultureTextsThatParseBack) {
    for (const char* culture : {"en-US", "de-DE", "fr-FR"}) {
        ASSERT_TRUE(Engine::Culture::SetCurrent(culture));
        PlayerPrefs::DeleteAll();
        SecurityPrefs::SetFloat("f", 0.1f);
        auto [name, stored] = OnlyEntry();
        // Decoding the raw entry shows the decimal sign of the culture that was current when it
        // was written, a point for en-US and a comma for the other two.
        EXPECT_EQ(shipped.Decode(stored), std::string(culture) == "en-US" ? "0.1" : "0,1");
        EXPECT_EQ(SecurityPrefs::GetFloat("f", 0), 0.1f);
    }
    SecurityPrefs::SetFloat("many digits", 123456789.0f);
    // The culture of the last loop pass still applies, hence the comma. Seven significant digits
    // are kept, so 123456789 is rounded and reads back as 123456800.
    EXPECT_EQ(SecurityPrefs::GetString("many digits", ""), "1,234568E+08");
    EXPECT_EQ(SecurityPrefs::GetFloat("many digits", 0), 123456800.0f);

    // Spells the lowest 32-bit integer, whose digits without the sign would not fit an int.
    SecurityPrefs::SetInt("int", -2147483647 - 1);
    EXPECT_EQ(SecurityPrefs::GetInt("int", 0), -2147483647 - 1);
    // This is 2^53 + 1, which a double cannot hold, so a detour through floating point would
    // change it.
    SecurityPrefs::SetLong("long", 9007199254740993LL);
    EXPECT_EQ(SecurityPrefs::GetLong("long", 0), 9007199254740993LL);
    EXPECT_EQ(SecurityPrefs::GetInt("long", 7), 7);  // out of the 32-bit range
    SecurityPrefs::SetString("spaced", " +42 ");
    EXPECT_EQ(SecurityPrefs::GetInt("spaced", 0), 42);
    // The entry itself is valid and only its text is no number; that gives the default, not an
    // exception.
    SecurityPrefs::SetString("word", "forty");
    EXPECT_EQ(SecurityPrefs::GetInt("word", 3), 3);
    EXPECT_EQ(SecurityPrefs::GetFloat("word", 2.5f), 2.5f);
}

/// Reads a tampered entry: either absent (the default) or a reported CryptoError; never the value.
enum class Outcome { Absent, Error, Accepted };
Outcome ReadTampered(const std::string& key) {
    try {
        // Any text other than the default counts as accepted, damaged or not. The value under test
        // must therefore never be "default" itself.
        return SecurityPrefs::GetString(key, "default") == "default" ? Outcome::Absent : Outcome::Accepted;
    } catch (const CryptoError&) {
        return Outcome::Error;
    }
}

TEST_F(SecurityPrefsTest, TamperedEntriesReadAsAbsentOrFailNeverAsTheValue) {
    // 30 characters plus the digest make 62 bytes, padded to 64: four blocks, or 88 Base64
    // characters.
    const std::string value = "{\"isNoAds\":false,\"money\":1200}";
    SecurityPrefs::SetString("PlayerData", value);
    const std::string name = shipped.StoredName("PlayerData");
    const std::string original = PlayerPrefs::GetString(name, "");
    const reference::Bytes cipher = *reference::FromBase64(original);
    auto store = [&](const std::string& text) { PlayerPrefs::SetString(name, text); };

    int absent = 0, errors = 0;
    auto check = [&](const std::string& what) {
        Outcome outcome = ReadTampered("PlayerData");
        EXPECT_NE(outcome, Outcome::Accepted) << what;
        (outcome == Outcome::Absent ? absent : errors)++;
        // HasKey agrees: false or the same error.
        try {
            EXPECT_FALSE(SecurityPrefs::HasKey("PlayerData")) << what;
        } catch (const CryptoError&) {
            EXPECT_EQ(outcome, Outcome::Error) << what;
        }
    };
    for (std::size_t i = 0; i < cipher.size(); ++i) {
        // In CBC a changed bit garbles its own block and flips the same bit in the next one.
        // Damage that reaches the padding can raise an error and other damage fails the digest, so
        // the loop accepts either outcome.
        for (std::uint8_t bit : {0x01, 0x80}) {
            reference::Bytes flipped = cipher;
            flipped[i] ^= bit;
            store(reference::Base64(flipped));
            check("flipped byte " + std::to_string(i));
        }
    }
    // Some cuts leave valid Base64: 64 characters decode to 48 bytes, three whole blocks, and have
    // to be turned down at a later step.
    for (std::size_t length = 1; length < original.size(); length += 3) {
        store(original.substr(0, length));
        check("truncated to " + std::to_string(length));
    }
    // None of these is well-formed Base64, which is reported as an error and not taken for a
    // missing entry.
    for (const char* text : {"not base64!", "====", "QQ=", "\xff\xfe\xfd\xfc"}) {
        store(text);
        EXPECT_EQ(ReadTampered("PlayerData"), Outcome::Error) << text;
    }
    // Bad padding: the last block decrypts to bytes that are not PKCS #7.
    store(
        reference::Base64(reference::AesCbcEncryptRaw(reference::Bytes(32, 0x00), shipped.key, shipped.iv)));
    // The plain text ends in a zero byte, while a PKCS #7 padding byte lies between 1 and 16.
    EXPECT_EQ(ReadTampered("PlayerData"), Outcome::Error);
    // Too short to hold a digest, and a digest that does not match.
    store(shipped.Encode("short"));
    // Encode pads correctly, so decryption succeeds and the entry fails only at the digest step,
    // which yields the default without an error. The next case, 31 characters, is one short of a
    // digest.
    EXPECT_EQ(ReadTampered("PlayerData"), Outcome::Absent);
    store(shipped.Encode(std::string(31, 'a')));
    EXPECT_EQ(ReadTampered("PlayerData"), Outcome::Absent);
    store(shipped.Encode(Payload("1200", "1201")));
    EXPECT_EQ(ReadTampered("PlayerData"), Outcome::Absent);
    EXPECT_GT(absent, 0);
    EXPECT_GT(errors, 0);

    // The untouched text still reads back, so the rejections came from the damage and not from a
    // wrong name or key.
    store(original);
    EXPECT_EQ(SecurityPrefs::GetString("PlayerData", ""), value);
}

TEST_F(SecurityPrefsTest, DeleteAllAlsoClearsThePlainEntries) {
    PlayerPrefs::SetInt("plain", 1);
    SecurityPrefs::SetInt("secure", 2);
    SecurityPrefs::DeleteKey("secure");
    EXPECT_FALSE(SecurityPrefs::HasKey("secure"));
    EXPECT_TRUE(PlayerPrefs::HasKey("plain"));
    SecurityPrefs::SetInt("secure", 2);
    // DeleteKey removed one entry, but this empties the whole preference store, so plain values
    // kept beside the secure ones are lost too.
    SecurityPrefs::DeleteAll();
    EXPECT_TRUE(PlayerPrefs::Store().Keys().empty());
}

TEST_F(SecurityPrefsTest, KeysComeFromSettingsWithTheShippedValuesAsDefaults) {
    Engine::Settings::Set(SecurityPrefs::kSaltSetting, "zz-salt");
    EXPECT_EQ(SecurityPrefs::DeriveKeys().keys, shipped.key);  // a bad value falls back to the shipped one
    Engine::Settings::Set(SecurityPrefs::kSaltSetting, "0102030405060708");
    auto otherSalt = SecurityPrefs::DeriveKeys();
    // Cleared between the two changes, so that the second derivation differs from the shipped one
    // in its pass phrase alone.
    Engine::Settings::Clear();
    Engine::Settings::Set(SecurityPrefs::kCipherPassPhraseSetting, "another phrase");
    auto otherPhrase = SecurityPrefs::DeriveKeys();
    Engine::Settings::Clear();
    EXPECT_NE(otherSalt.saltForKey, shipped.saltForKey);
    EXPECT_NE(otherSalt.keys, shipped.key);
    // The salt goes into both derivations, the cipher pass phrase only into that of key and IV.
    // Changing the phrase therefore keeps the stored names but makes the values under them
    // undecodable.
    EXPECT_EQ(otherPhrase.saltForKey, shipped.saltForKey);
    EXPECT_NE(otherPhrase.keys, shipped.key);
    EXPECT_NE(otherPhrase.iv, shipped.iv);
    auto derived = SecurityPrefs::DeriveKeys();
    EXPECT_EQ(derived.keys, shipped.key);
    EXPECT_EQ(derived.iv, shipped.iv);

    // Nothing of the secrets reaches the log.
    for (const auto& entry : Engine::Log::Ring()) {
        // Searching for the first eight characters also finds a phrase that was logged cut short.
        EXPECT_EQ(entry.message.find("c7e19a04"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("9d04b7e2"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("another phrase"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("zz-salt"), std::string::npos) << entry.message;
    }
}

TEST_F(SecurityPrefsTest, SecurePrefsModuleBooleansFailClosedOnBadEntries) {
    Qarn::JsonSerializerModule json;
    Qarn::SecurePrefsModule secure(json);
    EXPECT_TRUE(secure.GetBool("never", true));
    EXPECT_FALSE(secure.GetBool("never", false));
    secure.SetBool("flag", false);
    EXPECT_FALSE(secure.GetBool("flag", true));
    // The digest belongs to "0" and the value is "1", so the entry counts as absent and each call
    // returns its own default.
    PlayerPrefs::SetString(shipped.StoredName("flag"), shipped.Encode(Payload("1", "0")));
    EXPECT_TRUE(secure.GetBool("flag", true));
    EXPECT_FALSE(secure.GetBool("flag", false));
    // Its records are encrypted like any text.
    Qarn::PlayerSecret secret;
    secret.money = 1200;
    secure.SetObject("PlayerData", secret);
    EXPECT_EQ(
        shipped.Decode(PlayerPrefs::GetString(shipped.StoredName("PlayerData"), "")),
        R"({"isNoAds":false,"highScore":0,"currentUnitCount":0,"level":0,"money":1200,"isVibrate":true})");
    PlayerPrefs::SetString(shipped.StoredName("PlayerData"), "broken");
    // "broken" has six characters, no multiple of four, so it cannot be Base64. The error passes
    // through GetObject, and the fallback record is not used.
    EXPECT_THROW(secure.GetObject("PlayerData", Qarn::PlayerSecret{}), CryptoError);
}

}  // namespace
