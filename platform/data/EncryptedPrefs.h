#pragma once
// The development host's encrypted preferences: typed values kept in a preference store with neither
// names nor values in the clear.
//
// Format (only the development host reads it):
//   stored name  "ep." + hex HMAC-SHA-256 of the key under the name key (67 characters)
//   stored text  Base64 of nonce (12 random bytes) + AES-256-GCM cipher text + tag (16 bytes) of a type
//                letter ('i', 'f' or 's') followed by the value's invariant text; the stored name is
//                authenticated with it, so a value moved to another name does not open.
// The name key and the cipher key are 64 bytes of PBKDF2-HMAC-SHA-256 of the pass phrase. An entry
// that does not open (tampered, or written with another pass phrase) reads as absent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/Crypto.h"

namespace Engine {

class PreferenceStore;

class EncryptedPrefs {
public:
    /// The setting holding the pass phrase; its default is the application's (AppIdentity).
    static constexpr std::string_view kPassPhraseSetting = "dev_prefs.pass_phrase";

    /// Encrypts into `store` (not owned, must outlive this) with keys derived from `passPhrase` and the
    /// application's salt (AppIdentity).
    EncryptedPrefs(PreferenceStore& store, std::string_view passPhrase);
    /// The process-wide utility over PlayerPrefs' store, keyed by the pass phrase setting (read once).
    static EncryptedPrefs& Shared();

    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    /// The value, or `defaultValue` when absent, unreadable or of another type.
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    /// True when an entry that opens is stored under `key`.
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    /// The name `key` is stored under.
    std::string StoredName(std::string_view key) const;

private:
    void Write(std::string_view key, char type, std::string_view text);
    /// The type letter and text of the entry, none when absent or it does not open.
    std::optional<std::string> Read(std::string_view key) const;

    PreferenceStore& m_Store;
    Bytes m_NameKey;
    Bytes m_CipherKey;
};

}  // namespace Engine
