/*
 * Typed setters turn a value into text and hand it with a type letter to Write, which seals it and
 * stores it under a name derived from the key. The getters go through Read, which undoes those
 * steps, and check the letter before using the rest. Both directions depend on the two keys the
 * constructor derives, so an entry can be found and opened only with the same pass phrase and
 * salt.
 */
#include "platform/data/EncryptedPrefs.h"

#include <charconv>

#include "platform/core/AppIdentity.h"
#include "platform/core/FloatChars.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/data/Culture.h"
#include "platform/data/PlayerPrefs.h"

namespace Engine {

namespace {
constexpr int kDerivationIterations = 10000;
constexpr std::size_t kNonceSize = 12;
}  // namespace

EncryptedPrefs::EncryptedPrefs(PreferenceStore& store, std::string_view passPhrase) : m_Store(store) {
    // One 64-byte stream is cut in half: bytes 0-31 key the name HMAC, bytes 32-63 the cipher.
    // Changing the salt, the iteration count or the split makes existing entries unreachable.
    Bytes keys = Crypto::Pbkdf2HmacSha256(passPhrase, Crypto::AsBytes(AppIdentity::Current().devPrefsSalt),
                                          kDerivationIterations, 64);
    m_NameKey.assign(keys.begin(), keys.begin() + 32);
    m_CipherKey.assign(keys.begin() + 32, keys.end());
}

EncryptedPrefs& EncryptedPrefs::Shared() {
    // Built on the first call, so the setting must hold its final value by then.
    static EncryptedPrefs shared(
        PlayerPrefs::Store(),
        Settings::GetString(kPassPhraseSetting, AppIdentity::Current().devPrefsPassPhrase));
    return shared;
}

std::string EncryptedPrefs::StoredName(std::string_view key) const {
    return "ep." + Crypto::HexEncode(Crypto::HmacSha256(m_NameKey, key));
}

void EncryptedPrefs::Write(std::string_view key, char type, std::string_view text) {
    std::string name = StoredName(key);
    std::string plain(1, type);
    plain += text;
    // GCM must not use a nonce twice under one key, so each write draws a new one; storing the
    // same value again gives different text.
    Bytes sealed =
        Crypto::AesGcmSeal(Crypto::AsBytes(plain), m_CipherKey, Crypto::RandomBytes(kNonceSize), name);
    m_Store.SetString(name, Crypto::Base64Encode(sealed));
}

std::optional<std::string> EncryptedPrefs::Read(std::string_view key) const {
    std::string name = StoredName(key);
    // Tested first so that an absent key returns without the warning below.
    if (!m_Store.HasKey(name))
        return std::nullopt;
    auto sealed = Crypto::Base64Decode(m_Store.GetString(name));
    std::optional<Bytes> plain = sealed ? Crypto::AesGcmOpen(*sealed, m_CipherKey, name) : std::nullopt;
    // Bad Base64, a failed tag and an empty plain text all end here; the getters rely on the last
    // check when they call front().
    if (!plain || plain->empty()) {
        Log::Warning("Encrypted preference does not open, reading it as absent: " + std::string(key));
        return std::nullopt;
    }
    return std::string(plain->begin(), plain->end());
}

void EncryptedPrefs::SetInt(std::string_view key, std::int32_t value) {
    Write(key, 'i', Culture::Invariant().FormatInt(value));
}

void EncryptedPrefs::SetFloat(std::string_view key, float value) {
    // The shortest text that reads back as the same float, so nothing is rounded away.
    char buffer[32];
    auto end = FloatChars::ToChars(buffer, buffer + sizeof buffer, value).ptr;
    Write(key, 'f', std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

void EncryptedPrefs::SetString(std::string_view key, std::string_view value) {
    Write(key, 's', value);
}

std::int32_t EncryptedPrefs::GetInt(std::string_view key, std::int32_t defaultValue) const {
    auto entry = Read(key);
    // SetInt of 42 seals "i42", and "42" is parsed here. A float sealed as "f42" gives the default
    // instead of being converted.
    if (!entry || entry->front() != 'i')
        return defaultValue;
    return Culture::Invariant().ParseInt32(std::string_view(*entry).substr(1)).value_or(defaultValue);
}

float EncryptedPrefs::GetFloat(std::string_view key, float defaultValue) const {
    auto entry = Read(key);
    if (!entry || entry->front() != 'f')
        return defaultValue;
    return Culture::Invariant().ParseFloat(std::string_view(*entry).substr(1)).value_or(defaultValue);
}

std::string EncryptedPrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    auto entry = Read(key);
    if (!entry || entry->front() != 's')
        return std::string(defaultValue);
    // A stored empty string is just "s", so it returns empty text, not the default.
    return entry->substr(1);
}

bool EncryptedPrefs::HasKey(std::string_view key) const {
    // Decrypts the entry, so one that does not open logs the warning here too.
    return Read(key).has_value();
}

void EncryptedPrefs::DeleteKey(std::string_view key) {
    m_Store.DeleteKey(StoredName(key));
}

}  // namespace Engine
