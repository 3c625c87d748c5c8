/*
 * Checks hashing, key derivation, encryption and text encodings against known answers, then
 * against damaged input. Failures show in three ways that callers must tell apart:
 * std::invalid_argument for unusable parameters, CryptoError when CBC decryption fails, and an
 * empty optional when text does not decode or sealed data does not open. Most binary constants
 * pass through Hex, and results are compared as hex text so that a mismatch is readable.
 */
#include <gtest/gtest.h>

#include "platform/data/Crypto.h"

namespace {

using Engine::Bytes;
using Engine::Crypto;
using Engine::CryptoError;

// value() throws on malformed text, so a mistyped constant stops the test instead of becoming an
// empty key.
Bytes Hex(std::string_view text) {
    return Crypto::HexDecode(text).value();
}

TEST(Crypto, Md5IsLowercaseHexOfTheBytes) {
    EXPECT_EQ(Crypto::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Crypto::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Crypto::Md5Hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(Crypto, Pbkdf2HmacSha1MatchesThePublishedVectors) {
    // RFC 6070.
    auto salt = Crypto::AsBytes("salt");
    EXPECT_EQ(Crypto::HexEncode(Crypto::Pbkdf2HmacSha1("password", salt, 1, 20)),
              "0c60c80f961f0e71f3a9b524af6012062fe037a6");
    EXPECT_EQ(Crypto::HexEncode(Crypto::Pbkdf2HmacSha1("password", salt, 4096, 20)),
              "4b007901b765489abead49d926f721d065a429c1");
    // 25 bytes exceed the 20 that one SHA-1 block yields, so this vector also covers joining a
    // second block and cutting it to 5 bytes.
    EXPECT_EQ(
        Crypto::HexEncode(Crypto::Pbkdf2HmacSha1(
            "passwordPASSWORDpassword", Crypto::AsBytes("saltSALTsaltSALTsaltSALTsaltSALTsalt"), 4096, 25)),
        "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038");
}

TEST(Crypto, Pbkdf2IsOneContinuingStream) {
    auto salt = Crypto::AsBytes("12345678");
    // The length only decides where the stream is cut: 32 bytes are block one and 12 bytes of
    // block two, the same as at the front of the 48.
    Bytes whole = Crypto::Pbkdf2HmacSha1("phrase", salt, 1000, 48);
    Bytes first = Crypto::Pbkdf2HmacSha1("phrase", salt, 1000, 32);
    EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 32), first);
    EXPECT_THROW(Crypto::Pbkdf2HmacSha1("phrase", salt, 0, 16), std::invalid_argument);
}

TEST(Crypto, AesCbcMatchesSp800_38aAndPadsWithPkcs7) {
    Bytes key = Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    Bytes iv = Hex("000102030405060708090a0b0c0d0e0f");
    Bytes plain = Hex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
    Bytes cipher = Crypto::AesCbcEncrypt(plain, key, iv);
    ASSERT_EQ(cipher.size(), 48u);  // a whole block of padding follows whole blocks
    // The third block holds only padding, which the standard's vector does not have, so the
    // comparison stops after 32 bytes.
    EXPECT_EQ(Crypto::HexEncode(std::span(cipher).first(32)),
              "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
    EXPECT_EQ(Crypto::AesCbcDecrypt(cipher, key, iv), plain);
    // Lengths on both sides of a block boundary: 0, 1 and 15 give 16 bytes, 16 and 17 give 32.
    // Padding is always added, so even empty text encrypts to one block.
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u}) {
        Bytes text(length, 0x41);
        Bytes encrypted = Crypto::AesCbcEncrypt(text, key, iv);
        EXPECT_EQ(encrypted.size(), (length / 16 + 1) * 16);
        EXPECT_EQ(Crypto::AesCbcDecrypt(encrypted, key, iv), text);
    }
}

TEST(Crypto, AesCbcDecryptRejectsPartialBlocksAndBadPadding) {
    Bytes key(32, 7), iv(16, 9);
    Bytes cipher = Crypto::AesCbcEncrypt(Crypto::AsBytes("some text"), key, iv);
    // Fifteen bytes are no whole block; empty input is a multiple of 16 but has no block to carry
    // padding.
    EXPECT_THROW(Crypto::AesCbcDecrypt(std::span(cipher).first(15), key, iv), CryptoError);
    EXPECT_THROW(Crypto::AesCbcDecrypt({}, key, iv), CryptoError);
    // Sixteen bytes encrypt to two blocks, the second all padding (0x10). Changing the last byte of
    // the first block changes the same byte of the decrypted padding: 0x00 and 0x11 are both invalid.
    Bytes twoBlocks = Crypto::AesCbcEncrypt(Bytes(16, 0x41), key, iv);
    ASSERT_EQ(twoBlocks.size(), 32u);
    // 0x0f is a possible padding length, but the 14 bytes before it still read 0x10, so a check of
    // the last byte alone would miss it.
    for (std::uint8_t lastByte : {0x00, 0x11, 0x0f}) {
        Bytes tampered = twoBlocks;
        // CBC XORs the previous cipher block into the decrypted one. The padding byte is 0x10, so
        // XOR with 0x10 ^ lastByte turns it into lastByte: for 0x11 the mask is 0x01.
        tampered[15] ^= static_cast<std::uint8_t>(0x10 ^ lastByte);
        EXPECT_THROW(Crypto::AesCbcDecrypt(tampered, key, iv), CryptoError) << int(lastByte);
    }
    // AES-256 needs exactly 32 key bytes; a short key is refused, not filled up.
    EXPECT_THROW(Crypto::AesCbcEncrypt({}, Bytes(31), iv), std::invalid_argument);
}

TEST(Crypto, Base64FollowsRfc4648) {
    const std::pair<const char*, const char*> vectors[] = {{"", ""},
                                                           {"f", "Zg=="},
                                                           {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},
                                                           {"foob", "Zm9vYg=="},
                                                           {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    for (auto [plain, encoded] : vectors) {
        EXPECT_EQ(Crypto::Base64Encode(Crypto::AsBytes(plain)), encoded);
        auto decoded = Crypto::Base64Decode(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(std::string(decoded->begin(), decoded->end()), plain);
    }
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    // 256 bytes are 85 groups of three and one byte over, so this covers each byte value and a
    // padded end.
    EXPECT_EQ(Crypto::Base64Decode(Crypto::Base64Encode(all)), all);
}

TEST(Crypto, Base64DecodeRejectsAnythingElse) {
    // Covers missing padding, data after padding, too much padding and foreign characters.
    // Whitespace is not skipped, not even a final newline.
    for (const char* text : {"Zg=", "Zm9", "Zg=a", "Z===", "====", "Zm9v!A==", "Zm 9v", "Zm9v\n", "=Zm9"})
        EXPECT_FALSE(Crypto::Base64Decode(text)) << text;
}

TEST(Crypto, AesGcmOpensOnlyWhatItSealedForTheSameContext) {
    Bytes key(32, 3);
    // AesGcmOpen is not given this random nonce, so the sealed bytes have to carry it.
    Bytes nonce = Crypto::RandomBytes(12);
    Bytes sealed = Crypto::AesGcmSeal(Crypto::AsBytes("value"), key, nonce, "name");
    auto opened = Crypto::AesGcmOpen(sealed, key, "name");
    ASSERT_TRUE(opened);
    EXPECT_EQ(std::string(opened->begin(), opened->end()), "value");
    // The name is authenticated along with the value, so a value moved under another name does not
    // open.
    EXPECT_FALSE(Crypto::AesGcmOpen(sealed, key, "other name"));
    // Twenty bytes cannot hold a 12-byte nonce and a full 16-byte tag.
    EXPECT_FALSE(Crypto::AesGcmOpen(std::span(sealed).first(20), key, "name"));
    // One flipped bit at each position shows that nonce, ciphertext and tag are all covered.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        Bytes tampered = sealed;
        tampered[i] ^= 0x01;
        EXPECT_FALSE(Crypto::AesGcmOpen(tampered, key, "name")) << "byte " << i;
    }
}

TEST(Crypto, HexRoundTripsAndRejectsOddOrForeignText) {
    // Decoding takes digits of either case, encoding writes lowercase.
    EXPECT_EQ(Crypto::HexEncode(Hex("00ff10Ab")), "00ff10ab");
    EXPECT_FALSE(Crypto::HexDecode("abc"));
    EXPECT_FALSE(Crypto::HexDecode("zz"));
}

}  // namespace
