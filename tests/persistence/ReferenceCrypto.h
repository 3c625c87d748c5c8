#pragma once
// An independent decoder of the secure store's entries, written from the published algorithms
// (RFC 2898 PBKDF2 over HMAC-SHA1, FIPS 197 AES in CBC mode with PKCS #7 padding removed by hand,
// RFC 1321 MD5, RFC 4648 Base64) on OpenSSL's raw primitives, so the tests do not trust the code
// they check.

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

using Bytes = std::vector<std::uint8_t>;

inline Bytes HmacSha1(const std::string& key, const Bytes& message) {
    Bytes out(20);
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), message.data(), message.size(), out.data(),
         &length);
    return out;
}

/// PBKDF2: T_i = F(P, S, c, i) = U_1 ^ ... ^ U_c, U_1 = PRF(P, S || INT(i)), U_j = PRF(P, U_{j-1}).
inline Bytes Pbkdf2HmacSha1(const std::string& passPhrase, const Bytes& salt, int iterations,
                            std::size_t length) {
    Bytes out;
    for (std::uint32_t block = 1; out.size() < length; ++block) {
        Bytes message = salt;
        for (int shift = 24; shift >= 0; shift -= 8)
            message.push_back(static_cast<std::uint8_t>(block >> shift));
        Bytes u = HmacSha1(passPhrase, message);
        Bytes t = u;
        for (int j = 1; j < iterations; ++j) {
            u = HmacSha1(passPhrase, u);
            for (std::size_t k = 0; k < t.size(); ++k)
                t[k] ^= u[k];
        }
        out.insert(out.end(), t.begin(), t.end());
    }
    out.resize(length);
    return out;
}

inline std::string Md5Hex(std::string_view text) {
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : digest) {
        out += hex[byte >> 4];
        out += hex[byte & 15];
    }
    return out;
}

inline std::string Base64(const Bytes& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                 static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

inline std::optional<Bytes> FromBase64(const std::string& text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    Bytes out(text.size() / 4 * 3 + 3);
    int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                 static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    std::size_t padding =
        text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : (!text.empty() && text.back() == '=');
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

/// The AES blocks of `cipher` decrypted without padding removal; none when not whole blocks.
inline std::optional<Bytes> AesCbcDecryptRaw(const Bytes& cipher, const Bytes& key, const Bytes& iv) {
    if (cipher.empty() || cipher.size() % 16 != 0)
        return std::nullopt;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    Bytes out(cipher.size() + 16);
    int written = 0, last = 0;
    EVP_DecryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_DecryptUpdate(context, out.data(), &written, cipher.data(), static_cast<int>(cipher.size()));
    EVP_DecryptFinal_ex(context, out.data() + written, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

/// AES-256-CBC encryption of blocks that are already padded.
inline Bytes AesCbcEncryptRaw(const Bytes& plain, const Bytes& key, const Bytes& iv) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    Bytes out(plain.size() + 16);
    int written = 0, last = 0;
    EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, out.data(), &written, plain.data(), static_cast<int>(plain.size()));
    EVP_EncryptFinal_ex(context, out.data() + written, &last);
    EVP_CIPHER_CTX_free(context);
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

/// The keys of the shipped settings.
struct ShippedKeys {
    std::string saltForKey;
    Bytes key;
    Bytes iv;
    ShippedKeys() {
        const Bytes salt{0x3c, 0x91, 0x5e, 0x07, 0xb2, 0x6d, 0xe8, 0x14};
        saltForKey = Base64(Pbkdf2HmacSha1("c7e19a04f3b8d256e0a4c9b17f3d82e6", salt, 1000, 16));
        Bytes stream = Pbkdf2HmacSha1("9d04b7e2a6f1c358e7b20d4a91c6f3e8", salt, 1000, 48);
        key.assign(stream.begin(), stream.begin() + 32);
        iv.assign(stream.begin() + 32, stream.end());
    }
    std::string StoredName(std::string_view name) const { return Md5Hex(std::string(name) + saltForKey); }
    /// The value of a stored text, checked as the format says; none for anything that fails.
    std::optional<std::string> Decode(const std::string& stored) const {
        auto cipher = FromBase64(stored);
        if (!cipher)
            return std::nullopt;
        auto padded = AesCbcDecryptRaw(*cipher, key, iv);
        if (!padded)
            return std::nullopt;
        std::size_t pad = padded->back();
        if (pad < 1 || pad > 16)
            return std::nullopt;
        for (std::size_t i = padded->size() - pad; i < padded->size(); ++i)
            if ((*padded)[i] != pad)
                return std::nullopt;
        std::string plain(padded->begin(), padded->end() - static_cast<long>(pad));
        if (plain.size() < 32)
            return std::nullopt;
        std::string value = plain.substr(0, plain.size() - 32);
        if (Md5Hex(value) != plain.substr(plain.size() - 32))
            return std::nullopt;
        return value;
    }
    /// A stored text made by hand from `plain` with PKCS #7 padding.
    std::string Encode(const std::string& plain) const {
        Bytes padded(plain.begin(), plain.end());
        std::size_t pad = 16 - padded.size() % 16;
        padded.insert(padded.end(), pad, static_cast<std::uint8_t>(pad));
        return Base64(AesCbcEncryptRaw(padded, key, iv));
    }
};

}  // namespace reference
