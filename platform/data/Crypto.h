#pragma once
// The published primitives the stores build on, over OpenSSL's libcrypto: MD5, SHA-256 and its HMAC,
// PBKDF2 (HMAC-SHA1 and HMAC-SHA256), AES-256-CBC with PKCS #7 padding, AES-256-GCM, Base64
// (RFC 4648, standard alphabet with "=" padding) and secure random bytes. Thread-safe.

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

using Bytes = std::vector<std::uint8_t>;

/// A decryption or decoding failure (bad Base64, a wrong block length, bad padding, a failed tag).
class CryptoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Crypto {
public:
    /// MD5 of the bytes of `text` as 32 lowercase hex digits.
    static std::string Md5Hex(std::string_view text);
    /// SHA-256 of the bytes of `message` (32 bytes).
    static Bytes Sha256(std::string_view message);
    /// HMAC-SHA-256 of `message` under `key` (32 bytes).
    static Bytes HmacSha256(std::span<const std::uint8_t> key, std::string_view message);

    /// PBKDF2-HMAC-SHA1 (RFC 2898): the first `length` bytes of the one continuing output stream, so
    /// taking 48 bytes equals taking 32 and then the next 16. `iterations` must be at least 1.
    static Bytes Pbkdf2HmacSha1(std::string_view passPhrase, std::span<const std::uint8_t> salt,
                                int iterations, std::size_t length);
    /// The same with HMAC-SHA-256.
    static Bytes Pbkdf2HmacSha256(std::string_view passPhrase, std::span<const std::uint8_t> salt,
                                  int iterations, std::size_t length);

    /// AES-256-CBC with PKCS #7 padding; `key` is 32 bytes and `iv` 16 (misuse throws std::invalid_argument).
    static Bytes AesCbcEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv);
    /// The inverse; throws CryptoError when the input is not whole blocks or the padding is bad.
    static Bytes AesCbcDecrypt(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key,
                               std::span<const std::uint8_t> iv);

    /// AES-256-GCM: nonce (12 bytes) + cipher text + tag (16 bytes), `aad` authenticated alongside.
    static Bytes AesGcmSeal(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                            std::span<const std::uint8_t> nonce, std::string_view aad);
    /// The inverse of AesGcmSeal; none when the input is too short or fails authentication.
    static std::optional<Bytes> AesGcmOpen(std::span<const std::uint8_t> sealed,
                                           std::span<const std::uint8_t> key, std::string_view aad);

    /// Base64 with the standard alphabet and "=" padding.
    static std::string Base64Encode(std::span<const std::uint8_t> bytes);
    /// Strict decoding: the length is a multiple of 4, only alphabet characters, at most two "=" at
    /// the end. None for anything else.
    static std::optional<Bytes> Base64Decode(std::string_view text);

    /// Lowercase hex of the bytes, and its inverse (none for odd lengths or non-hex characters).
    static std::string HexEncode(std::span<const std::uint8_t> bytes);
    static std::optional<Bytes> HexDecode(std::string_view text);

    /// `count` bytes from the system's secure generator (throws CryptoError if it has none).
    static Bytes RandomBytes(std::size_t count);

    /// The bytes of a text, as the span the functions above take.
    static std::span<const std::uint8_t> AsBytes(std::string_view text) {
        return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
    }
};

}  // namespace Engine
