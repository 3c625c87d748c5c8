#pragma once
// The encrypted entries of the device's secure store, kept in the engine's preference store
// (Engine::PlayerPrefs). The format is fixed, since stored files rely on it:
//
//   stored name  MakeHash(key + saltForKey): 32 lowercase hex characters
//   stored text  Base64 of AES-256-CBC/PKCS #7 (derived key and IV) of the UTF-8 bytes of
//                value + MakeHash(value)
//
// Numbers are stored in their text form in the current culture (Engine::Culture). The salt for key
// names, the AES key and the IV are derived once per process, with PBKDF2-HMAC-SHA1, from settings
// whose defaults are the shipped values (never logged): the key-name pass phrase gives the first 16
// bytes of its stream (Base64: the salt for key names), the cipher pass phrase bytes 0-31 (key) and
// 32-47 (IV) of one continuing stream. Main thread only.
//
// Reading: a missing entry, one too short to hold a digest and one whose digest does not match read
// as absent; a stored text that is not Base64 or does not decrypt throws Engine::CryptoError, from
// every Get operation and from HasKey.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/data/Crypto.h"

class SecurityPrefs {
public:
    // Settings (Engine::Settings) and their shipped values.
    static constexpr std::string_view kKeyPassPhraseSetting = "secure_prefs.key_pass_phrase";
    static constexpr std::string_view kCipherPassPhraseSetting = "secure_prefs.cipher_pass_phrase";
    /// Hex text of the derivation salt's bytes.
    static constexpr std::string_view kSaltSetting = "secure_prefs.salt";
    static constexpr std::string_view kIterationsSetting = "secure_prefs.iterations";
    static constexpr std::string_view kDefaultKeyPassPhrase = "c7e19a04f3b8d256e0a4c9b17f3d82e6";
    static constexpr std::string_view kDefaultCipherPassPhrase = "9d04b7e2a6f1c358e7b20d4a91c6f3e8";
    static constexpr std::string_view kDefaultSalt = "3c915e07b26de814";
    static constexpr int kDefaultIterations = 1000;

    static constexpr int keySize = 256;    // AES key size in bits
    static constexpr int blockSize = 128;  // AES block size in bits
    static constexpr int _hashLen = 32;    // characters of a hex MD5 digest

    /// What class initialisation derives from the settings.
    struct DerivedKeys {
        std::string saltForKey;  // 24 Base64 characters
        Engine::Bytes keys;      // 32 bytes
        Engine::Bytes iv;        // 16 bytes
    };
    /// Derives the keys from the current settings afresh (the class itself derives them once and keeps
    /// them). A salt setting that is not hex bytes or an iteration count below 1 is logged by name and
    /// replaced by its shipped value.
    static DerivedKeys DeriveKeys();

    /// MD5 of the UTF-8 bytes of `text` as 32 lowercase hex digits.
    static std::string MakeHash(std::string_view text);
    /// AES-256-CBC with PKCS #7 under the derived key and IV.
    static Engine::Bytes Encrypt(std::span<const std::uint8_t> bytes);
    /// The inverse of Encrypt; throws Engine::CryptoError for a wrong length or bad padding.
    static Engine::Bytes Decrypt(std::span<const std::uint8_t> bytes);
    /// Base64 of Encrypt of the bytes of `input`.
    static std::string Encrypt(std::string_view input);
    /// The text of Decrypt of Base64-decoded `input`; throws Engine::CryptoError for text that is not
    /// Base64 or does not decrypt.
    static std::string Decrypt(std::string_view input);

    /// Writes the stored text of `value` under the stored name of `key`.
    static void SetSecurityValue(std::string_view key, std::string_view value);
    /// The verified value text, or the empty text when absent or failing its digest (throws as Decrypt).
    static std::string GetSecurityValue(std::string_view key);
    static void DeleteKey(std::string_view key);
    /// Removes every key of the preference store, plain entries included.
    static void DeleteAll();
    static bool Save();

    static void SetInt(std::string_view key, std::int32_t value);
    static void SetLong(std::string_view key, std::int64_t value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    /// The parsed value; `defaultValue` when absent or the text does not parse.
    static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue);
    static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue);
    static float GetFloat(std::string_view key, float defaultValue);
    /// The value text; `defaultValue` when it is empty.
    static std::string GetString(std::string_view key, std::string_view defaultValue);
    /// True when GetSecurityValue(key) is not empty.
    static bool HasKey(std::string_view key);

    /// The preference-store name `key` is kept under.
    static std::string StoredName(std::string_view key);

private:
    static const DerivedKeys& Derived();
};
