/*
 * Stores text values encrypted under hashed names in the engine's preference store. A write
 * appends a digest to the value, encrypts the whole and encodes it as Base64; a read undoes these
 * steps in reverse and yields the value only if the digest still matches. The typed setters and
 * getters turn numbers into text and back on top of that path. Names, key and IV come from one set
 * of derived values, so an entry is found and decrypted under the settings it was written with.
 */
#include "persistence/SecurityPrefs.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/data/Culture.h"
#include "platform/data/PlayerPrefs.h"

using Engine::Bytes;
using Engine::Crypto;
using Engine::PlayerPrefs;

SecurityPrefs::DerivedKeys SecurityPrefs::DeriveKeys() {
    using Engine::Settings;
    std::string keyPassPhrase = Settings::GetString(kKeyPassPhraseSetting, kDefaultKeyPassPhrase);
    std::string cipherPassPhrase = Settings::GetString(kCipherPassPhraseSetting, kDefaultCipherPassPhrase);
    auto salt = Crypto::HexDecode(Settings::GetString(kSaltSetting, kDefaultSalt));
    // Text that decodes to no bytes is replaced as well as text that is not hex, so the derivation
    // below has a salt to work with.
    if (!salt || salt->empty()) {
        Engine::Log::Warning("Setting " + std::string(kSaltSetting) + " is not hex bytes; using its default");
        salt = Crypto::HexDecode(kDefaultSalt);
    }
    long long iterations = Settings::GetInt(kIterationsSetting, kDefaultIterations);
    // Checked while still a long long: the upper bound of 100,000,000 fits an int, so the casts
    // below cannot lose digits.
    if (iterations < 1 || iterations > 100'000'000) {
        Engine::Log::Warning("Setting " + std::string(kIterationsSetting) +
                             " is out of range; using its default");
        iterations = kDefaultIterations;
    }

    constexpr std::size_t keyBytes = keySize / 8;
    constexpr std::size_t blockBytes = blockSize / 8;
    DerivedKeys derived;
    derived.saltForKey = Crypto::Base64Encode(
        Crypto::Pbkdf2HmacSha1(keyPassPhrase, *salt, static_cast<int>(iterations), blockBytes));
    // Key and IV must come from one call of 32 + 16 = 48 bytes. A second call with the same inputs
    // would restart the stream, making the IV equal to the key's first 16 bytes and existing
    // entries unreadable.
    Bytes stream =
        Crypto::Pbkdf2HmacSha1(cipherPassPhrase, *salt, static_cast<int>(iterations), keyBytes + blockBytes);
    derived.keys.assign(stream.begin(), stream.begin() + keyBytes);
    derived.iv.assign(stream.begin() + keyBytes, stream.end());
    return derived;
}

const SecurityPrefs::DerivedKeys& SecurityPrefs::Derived() {
    // Derived at the first use and kept until the process ends, so settings changed after that
    // have no effect here; DeriveKeys alone sees them.
    static const DerivedKeys derived = DeriveKeys();
    return derived;
}

std::string SecurityPrefs::MakeHash(std::string_view text) {
    return Crypto::Md5Hex(text);
}

Bytes SecurityPrefs::Encrypt(std::span<const std::uint8_t> bytes) {
    return Crypto::AesCbcEncrypt(bytes, Derived().keys, Derived().iv);
}

Bytes SecurityPrefs::Decrypt(std::span<const std::uint8_t> bytes) {
    return Crypto::AesCbcDecrypt(bytes, Derived().keys, Derived().iv);
}

std::string SecurityPrefs::Encrypt(std::string_view input) {
    return Crypto::Base64Encode(Encrypt(Crypto::AsBytes(input)));
}

std::string SecurityPrefs::Decrypt(std::string_view input) {
    auto bytes = Crypto::Base64Decode(input);
    // Text that is not Base64 throws the same error type as a failed decryption, so callers have
    // one error to handle for damaged text.
    if (!bytes)
        throw Engine::CryptoError("The input is not a valid Base-64 string");
    Bytes plain = Decrypt(*bytes);
    return std::string(plain.begin(), plain.end());
}

std::string SecurityPrefs::StoredName(std::string_view key) {
    // The order, key first and then salt, is part of the stored format; changing it would make
    // existing entries impossible to find.
    std::string salted(key);
    salted += Derived().saltForKey;
    return MakeHash(salted);
}

void SecurityPrefs::SetSecurityValue(std::string_view key, std::string_view value) {
    // For the value "5" the payload is 1 + 32 = 33 bytes, which padding brings to 48 encrypted
    // bytes and Base64 to 64 characters.
    std::string payload(value);
    payload += MakeHash(value);
    PlayerPrefs::SetString(StoredName(key), Encrypt(payload));
}

std::string SecurityPrefs::GetSecurityValue(std::string_view key) {
    std::string stored = PlayerPrefs::GetString(StoredName(key), "");
    // A missing entry ends here; decryption would throw on empty input, since padded ciphertext is
    // at least one block long.
    if (stored.empty())
        return {};
    std::string plain = Decrypt(stored);
    // Keeps the subtraction below from wrapping around. Exactly 32 characters pass: that is an
    // empty value followed by its digest.
    if (plain.size() < static_cast<std::size_t>(_hashLen))
        return {};
    // The digest has a fixed length, so the split is counted from the end: 33 characters give a
    // value of 1 and a digest of 32. Both views point into plain, which must outlive them, hence
    // the copy on return.
    std::string_view value = std::string_view(plain).substr(0, plain.size() - _hashLen);
    std::string_view digest = std::string_view(plain).substr(plain.size() - _hashLen);
    if (MakeHash(value) != digest)
        return {};
    return std::string(value);
}

void SecurityPrefs::DeleteKey(std::string_view key) {
    PlayerPrefs::DeleteKey(StoredName(key));
}

void SecurityPrefs::DeleteAll() {
    PlayerPrefs::DeleteAll();
}

bool SecurityPrefs::Save() {
    return PlayerPrefs::Save();
}

void SecurityPrefs::SetInt(std::string_view key, std::int32_t value) {
    SetSecurityValue(key, Engine::Culture::Current().FormatInt(value));
}

void SecurityPrefs::SetLong(std::string_view key, std::int64_t value) {
    SetSecurityValue(key, Engine::Culture::Current().FormatInt(value));
}

void SecurityPrefs::SetFloat(std::string_view key, float value) {
    SetSecurityValue(key, Engine::Culture::Current().FormatFloat(value));
}

void SecurityPrefs::SetString(std::string_view key, std::string_view value) {
    SetSecurityValue(key, value);
}

std::int32_t SecurityPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
    std::string text = GetSecurityValue(key);
    if (text.empty())
        return defaultValue;
    // Parsing uses the current culture, as formatting did in SetInt; verified text that is no
    // valid number gives the default instead of an error.
    return Engine::Culture::Current().ParseInt32(text).value_or(defaultValue);
}

std::int64_t SecurityPrefs::GetLong(std::string_view key, std::int64_t defaultValue) {
    std::string text = GetSecurityValue(key);
    if (text.empty())
        return defaultValue;
    return Engine::Culture::Current().ParseInt64(text).value_or(defaultValue);
}

float SecurityPrefs::GetFloat(std::string_view key, float defaultValue) {
    std::string text = GetSecurityValue(key);
    if (text.empty())
        return defaultValue;
    return Engine::Culture::Current().ParseFloat(text).value_or(defaultValue);
}

std::string SecurityPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    std::string text = GetSecurityValue(key);
    // An empty string that was stored on purpose cannot be told from a missing entry, so it too
    // reads as the default.
    return text.empty() ? std::string(defaultValue) : text;
}

bool SecurityPrefs::HasKey(std::string_view key) {
    // Decrypts and verifies the entry instead of just looking up its name, so a key holding an
    // empty value or a failed digest counts as absent.
    return !GetSecurityValue(key).empty();
}
