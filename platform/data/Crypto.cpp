/*
 * Wraps OpenSSL behind functions that take views of the input and return buffers of their own:
 * hashes, HMAC, PBKDF2, AES-256 in CBC and GCM mode, Base64, hex and random bytes. Between calls
 * only the three fetched algorithm handles are kept; every cipher call creates and frees its own
 * context. A key, IV or nonce of the wrong size, or an iteration count below one, throws
 * std::invalid_argument, and a failing OpenSSL call mostly throws CryptoError. AesGcmOpen and the
 * two text decoders instead return an empty optional for input they cannot accept.
 */
#include "platform/data/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace Engine {

namespace {

// Explicitly fetched algorithms, kept for the whole process: OpenSSL 3 otherwise looks each one up
// again on every call, which costs more than hashing a short key name.
const EVP_MD* Md5() {
    // A function-local static is initialised once, even when several threads arrive together, so
    // the fetch happens on the first call only.
    static EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}
const EVP_CIPHER* AesCbc() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}
const EVP_CIPHER* AesGcm() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

// Frees the context on every way out, including the throws in the middle of a cipher call.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

CipherContext NewContext() {
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context)
        throw std::bad_alloc();
    return context;
}

constexpr std::size_t kAesKeySize = 32;
constexpr std::size_t kAesBlockSize = 16;
constexpr std::size_t kGcmNonceSize = 12;
// Nonce and tag together add 28 bytes to whatever AesGcmSeal is given.
constexpr std::size_t kGcmTagSize = 16;

// OpenSSL receives only a pointer to the key and reads 32 bytes from it, so a shorter key has to
// be stopped here.
void CheckKey(std::span<const std::uint8_t> key) {
    if (key.size() != kAesKeySize)
        throw std::invalid_argument("AES-256 needs a 32-byte key");
}

// Shared by both public variants, which differ only in the digest. The result depends on every
// argument, so deriving the same key again takes the same digest, salt, iteration count and
// length.
Bytes Pbkdf2(const EVP_MD* digest, std::string_view passPhrase, std::span<const std::uint8_t> salt,
             int iterations, std::size_t length) {
    if (iterations < 1)
        throw std::invalid_argument("PBKDF2 needs at least one iteration");
    Bytes out(length);
    if (PKCS5_PBKDF2_HMAC(passPhrase.data(), static_cast<int>(passPhrase.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, digest, static_cast<int>(length),
                          out.data()) != 1)
        throw CryptoError("PBKDF2 failed");
    return out;
}

// Maps a character to its 6-bit value: 'A' gives 0, 'a' 26, '0' 52 and '/' 63. The padding sign
// '=' yields -1, so the caller has to leave trailing padding out of the check.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::string Crypto::Md5Hex(std::string_view text) {
    // Sized for the largest digest OpenSSL offers; `length` then says how much was filled, 16
    // bytes for MD5, which makes 32 hex digits.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, Md5(), nullptr) != 1)
        throw CryptoError("MD5 failed");
    return HexEncode({digest, length});
}

// Returns the 32 raw bytes, not hex text as Md5Hex does.
Bytes Crypto::Sha256(std::string_view message) {
    Bytes out(32);
    unsigned int length = 0;
    if (!EVP_Digest(message.data(), message.size(), out.data(), &length, EVP_sha256(), nullptr))
        throw CryptoError("SHA-256 failed");
    out.resize(length);
    return out;
}

Bytes Crypto::HmacSha256(std::span<const std::uint8_t> key, std::string_view message) {
    Bytes out(32);
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), out.data(), &length))
        throw CryptoError("HMAC-SHA-256 failed");
    out.resize(length);
    return out;
}

Bytes Crypto::Pbkdf2HmacSha1(std::string_view passPhrase, std::span<const std::uint8_t> salt, int iterations,
                             std::size_t length) {
    return Pbkdf2(EVP_sha1(), passPhrase, salt, iterations, length);
}

Bytes Crypto::Pbkdf2HmacSha256(std::string_view passPhrase, std::span<const std::uint8_t> salt,
                               int iterations, std::size_t length) {
    return Pbkdf2(EVP_sha256(), passPhrase, salt, iterations, length);
}

// The IV is not part of the result, so the caller has to keep it for AesCbcDecrypt.
Bytes Crypto::AesCbcEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                            std::span<const std::uint8_t> iv) {
    CheckKey(key);
    if (iv.size() != kAesBlockSize)
        throw std::invalid_argument("AES-CBC needs a 16-byte IV");
    auto context = NewContext();
    // OpenSSL's default padding adds 1 to 16 bytes, even when the input already fills whole
    // blocks: 20 bytes become 32, and 16 also become 32. One extra block is therefore always
    // enough room.
    Bytes out(plain.size() + kAesBlockSize);
    int written = 0;
    int last = 0;
    if (EVP_EncryptInit_ex2(context.get(), AesCbc(), key.data(), iv.data(), nullptr) != 1 ||
        EVP_EncryptUpdate(context.get(), out.data(), &written, plain.data(),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), out.data() + written, &last) != 1)
        throw CryptoError("AES encryption failed");
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

Bytes Crypto::AesCbcDecrypt(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key,
                            std::span<const std::uint8_t> iv) {
    CheckKey(key);
    if (iv.size() != kAesBlockSize)
        throw std::invalid_argument("AES-CBC needs a 16-byte IV");
    // Padding makes even an empty plaintext one block long, so valid input is never empty and
    // always a multiple of 16.
    if (cipher.empty() || cipher.size() % kAesBlockSize != 0)
        throw CryptoError("The input data is not a complete block");
    auto context = NewContext();
    Bytes out(cipher.size() + kAesBlockSize);
    int written = 0;
    int last = 0;
    // The update call holds back the last block until its padding can be checked. For 32 bytes
    // made from 20 it writes 16, and the final call adds the remaining 4.
    if (EVP_DecryptInit_ex2(context.get(), AesCbc(), key.data(), iv.data(), nullptr) != 1 ||
        EVP_DecryptUpdate(context.get(), out.data(), &written, cipher.data(),
                          static_cast<int>(cipher.size())) != 1)
        throw CryptoError("AES decryption failed");
    // Reported separately from the failures above, because this is where a wrong key or altered
    // data usually shows.
    if (EVP_DecryptFinal_ex(context.get(), out.data() + written, &last) != 1)
        throw CryptoError("Padding is invalid and cannot be removed");
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

// Produces nonce, ciphertext and tag in one buffer, so 10 bytes of plaintext give 12 + 10 + 16 =
// 38. The caller supplies the nonce and must never use the same one twice with one key.
Bytes Crypto::AesGcmSeal(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                         std::span<const std::uint8_t> nonce, std::string_view aad) {
    CheckKey(key);
    if (nonce.size() != kGcmNonceSize)
        throw std::invalid_argument("AES-GCM needs a 12-byte nonce");
    auto context = NewContext();
    Bytes out(kGcmNonceSize + plain.size() + kGcmTagSize);
    std::copy(nonce.begin(), nonce.end(), out.begin());
    int written = 0;
    int last = 0;
    int aadWritten = 0;
    unsigned char* body = out.data() + kGcmNonceSize;
    // The order is fixed: a null output buffer marks `aad` as data that is authenticated but not
    // encrypted, and it goes in before the plaintext. The tag exists only after the final call.
    // GCM keeps the length unchanged, so the tag sits right behind the ciphertext.
    if (EVP_EncryptInit_ex2(context.get(), AesGcm(), key.data(), nonce.data(), nullptr) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &aadWritten,
                          reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(context.get(), body, &written, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), body + written, &last) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagSize, body + plain.size()) != 1)
        throw CryptoError("AES-GCM encryption failed");
    return out;
}

// Takes apart what AesGcmSeal built; `aad` must be the same as it was then. A wrong key, other
// `aad` or a changed byte all give the same empty optional, while a key of the wrong size still
// throws.
std::optional<Bytes> Crypto::AesGcmOpen(std::span<const std::uint8_t> sealed,
                                        std::span<const std::uint8_t> key, std::string_view aad) {
    CheckKey(key);
    // Nonce and tag alone make 28 bytes, the sealed form of an empty plaintext; anything shorter
    // cannot be split.
    if (sealed.size() < kGcmNonceSize + kGcmTagSize)
        return std::nullopt;
    const std::size_t bodySize = sealed.size() - kGcmNonceSize - kGcmTagSize;
    auto nonce = sealed.first(kGcmNonceSize);
    auto body = sealed.subspan(kGcmNonceSize, bodySize);
    // Copied because the control call takes a pointer to non-const data, while `sealed` is
    // read-only.
    Bytes tag(sealed.end() - kGcmTagSize, sealed.end());
    auto context = NewContext();
    Bytes out(bodySize + kAesBlockSize);
    int written = 0;
    int last = 0;
    int aadWritten = 0;
    // The tag has to be set before the final call, which does the comparison. Until that succeeds
    // `out` holds unverified plaintext, so it is dropped on failure and never handed out.
    if (EVP_DecryptInit_ex2(context.get(), AesGcm(), key.data(), nonce.data(), nullptr) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &aadWritten,
                          reinterpret_cast<const unsigned char*>(aad.data()),
                          static_cast<int>(aad.size())) != 1 ||
        EVP_DecryptUpdate(context.get(), out.data(), &written, body.data(), static_cast<int>(body.size())) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(context.get(), out.data() + written, &last) != 1)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

std::string Crypto::Base64Encode(std::span<const std::uint8_t> bytes) {
    // Four characters for every three bytes begun: 5 bytes give 4 * (7 / 3) = 8. EVP_EncodeBlock
    // also writes a closing zero byte, which falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                 static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Accepts only the strict form: a length divisible by four, no white space, and '=' only as the
// last one or two characters.
std::optional<Bytes> Crypto::Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    // Needed although EVP_DecodeBlock checks too, since that function skips white space at the
    // ends, which would upset the length worked out below.
    for (std::size_t i = 0; i < text.size() - padding; ++i)
        if (Base64Value(text[i]) < 0)
            return std::nullopt;
    if (text.empty())
        return Bytes{};
    // EVP_DecodeBlock checks the alphabet again but counts the "=" padding as zero bytes.
    Bytes out(text.size() / 4 * 3);
    int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // "TWE=" decodes to 3 bytes of which the last stands for the padding, so 3 - 1 = 2 remain.
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

std::string Crypto::HexEncode(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0x0f];
    }
    return out;
}

// Takes upper and lower case alike: "3F" becomes 3 << 4 | 15 = 63. An odd length or any other
// character rejects the whole text, and empty text gives an empty buffer.
std::optional<Bytes> Crypto::HexDecode(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    Bytes out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = nibble(text[i]);
        int low = nibble(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

Bytes Crypto::RandomBytes(std::size_t count) {
    Bytes out(count);
    // A failure throws, because the buffer would otherwise go back to the caller still filled with
    // zeros. A count of zero does not ask the generator at all.
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        throw CryptoError("The system has no secure random generator");
    return out;
}

}  // namespace Engine
