/*
 * Turns a set of preference values into one byte string and back, and moves that string to and
 * from disk. EncodeStoreCopy lays out a magic text, a generation number, an entry count, the
 * entries and a SHA-256 digest of all that precedes it. ReadStoreCopy checks size, magic and
 * digest before DecodeValues parses a single entry through Reader, so the encoder and decoder must
 * change together. WriteStoreCopy fills a temporary file and renames it over the target only once
 * its bytes are synced.
 */
#include "platform/data/StoreCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/data/Crypto.h"

namespace Engine::detail {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "QARN-PREFS-COPY\n";
constexpr std::size_t kDigestSize = 32;
// Larger than any store the game writes by far; a longer file is not a copy.
constexpr std::uintmax_t kLargestCopy = 64u << 20;

// A float's bits and back (std::bit_cast, which emscripten's C++ library does not have yet).
std::uint32_t FloatBits(float value) {
    static_assert(sizeof(float) == sizeof(std::uint32_t));
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatFromBits(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Lowest byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01.
// Reader::U32 undoes exactly this.
void PutU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}

/// Reads the fields of a copy in order; every read fails once the bytes run out.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_Bytes(bytes) {}
    std::optional<std::uint32_t> U32() {
        // m_At never passes the end, so the subtraction cannot wrap; comparing what is left,
        // instead of adding to m_At, keeps a huge length from overflowing.
        if (m_Bytes.size() - m_At < 4)
            return std::nullopt;
        std::uint32_t value = 0;
        // The cast to unsigned char keeps a byte of 0x80 or above from being sign-extended over
        // the higher bits.
        for (int i = 0; i < 4; ++i)
            value |= std::uint32_t(static_cast<unsigned char>(m_Bytes[m_At + i])) << (8 * i);
        m_At += 4;
        return value;
    }
    std::optional<std::string_view> Take(std::size_t count) {
        if (m_Bytes.size() - m_At < count)
            return std::nullopt;
        std::string_view taken = m_Bytes.substr(m_At, count);
        m_At += count;
        return taken;
    }
    bool AtEnd() const { return m_At == m_Bytes.size(); }

private:
    std::string_view m_Bytes;
    std::size_t m_At = 0;
};

StoreCopy Damaged(std::string problem) {
    StoreCopy copy;
    copy.state = StoreCopy::State::Damaged;
    copy.problem = std::move(problem);
    return copy;
}

// Nothing is reserved from `count`, so a count far too large just fails when the bytes run out.
std::optional<StoreValues> DecodeValues(Reader& reader, std::uint32_t count) {
    StoreValues values;
    for (std::uint32_t i = 0; i < count; ++i) {
        auto keyLength = reader.U32();
        auto key = keyLength ? reader.Take(*keyLength) : std::nullopt;
        auto type = reader.Take(1);
        if (!key || !type)
            return std::nullopt;
        // A text has no number here: it gets a placeholder 0 that consumes no bytes, and its
        // length is read in its own case below.
        auto number = (*type)[0] == 2 ? std::optional<std::uint32_t>(0) : reader.U32();
        if (!number)
            return std::nullopt;
        switch ((*type)[0]) {
            case 0:
                values.emplace(*key, static_cast<std::int32_t>(*number));
                break;
            case 1:
                values.emplace(*key, FloatFromBits(*number));
                break;
            case 2: {
                auto length = reader.U32();
                auto text = length ? reader.Take(*length) : std::nullopt;
                if (!text)
                    return std::nullopt;
                values.emplace(*key, std::string(*text));
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return values;
}

}  // namespace

std::string EncodeStoreCopy(std::uint32_t generation, const StoreValues& values) {
    std::string out(kMagic);
    PutU32(out, generation);
    PutU32(out, static_cast<std::uint32_t>(values.size()));
    for (const auto& [key, value] : values) {
        PutU32(out, static_cast<std::uint32_t>(key.size()));
        out += key;
        // The variant's index is the stored type byte, and DecodeValues expects 0 for an integer,
        // 1 for a float and 2 for a text. Reordering the alternatives would change the meaning of
        // files already written.
        out.push_back(static_cast<char>(value.index()));
        if (const auto* number = std::get_if<std::int32_t>(&value)) {
            PutU32(out, static_cast<std::uint32_t>(*number));
        } else if (const auto* real = std::get_if<float>(&value)) {
            PutU32(out, FloatBits(*real));
        } else {
            const auto& text = std::get<std::string>(value);
            PutU32(out, static_cast<std::uint32_t>(text.size()));
            out += text;
        }
    }
    // The digest covers the magic and both header numbers too. With the 16-byte magic, an empty
    // store takes 16 + 8 + 32 = 56 bytes, and an integer under a three-letter key adds 4 + 3 + 1 +
    // 4 = 12.
    Bytes digest = Crypto::Sha256(out);
    out.append(digest.begin(), digest.end());
    return out;
}

// Both sides get generation 0, so only the values count. Floats compare by their bits: a NaN
// equals an identical NaN, while 0.0 and -0.0 differ.
bool SameValues(const StoreValues& a, const StoreValues& b) {
    return EncodeStoreCopy(0, a) == EncodeStoreCopy(0, b);
}

StoreCopy ReadStoreCopy(const fs::path& path) {
    std::error_code error;
    // symlink_status does not follow a link, so a link at this path is reported as not a regular
    // file.
    auto status = fs::symlink_status(path, error);
    if (!fs::exists(status))
        return {};
    if (!fs::is_regular_file(status))
        return Damaged("not a regular file");
    if (fs::file_size(path, error) > kLargestCopy || error)
        return Damaged("larger than any copy");
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.good() && !in.eof())
        return Damaged("cannot be read");
    // The 8 bytes are the generation and the count; this minimum also keeps the subtraction of the
    // digest's size below from wrapping.
    if (bytes.size() < kMagic.size() + 8 + kDigestSize || bytes.compare(0, kMagic.size(), kMagic) != 0)
        return Damaged("not a copy of the store");
    std::string_view body(bytes.data(), bytes.size() - kDigestSize);
    Bytes digest = Crypto::Sha256(body);
    if (std::memcmp(digest.data(), bytes.data() + body.size(), kDigestSize) != 0)
        return Damaged("its checksum does not match");
    Reader reader(body.substr(kMagic.size()));
    auto generation = reader.U32();
    auto count = reader.U32();
    // `count` can be dereferenced unchecked because the length test above left at least 8 bytes
    // after the magic.
    auto values = DecodeValues(reader, *count);
    // Bytes left over after the last entry make the copy damaged as well, even under a matching
    // digest.
    if (!generation || !values || !reader.AtEnd())
        return Damaged("its entries do not parse");
    StoreCopy copy;
    copy.state = StoreCopy::State::Valid;
    copy.generation = *generation;
    copy.values = std::move(*values);
    return copy;
}

bool WriteStoreCopy(const fs::path& path, std::uint32_t generation, const StoreValues& values,
                    std::string& failure) {
    const std::string bytes = EncodeStoreCopy(generation, values);
    fs::path temporary = path;
    temporary += ".writing";
    // The message is built first because unlink may overwrite errno.
    auto fail = [&](const std::string& what) {
        failure = what + " " + temporary.string() + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    };
    // O_TRUNC clears what an interrupted earlier write left under this name, and O_NOFOLLOW makes
    // the open fail if the name is a symbolic link.
    int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0)
        return fail("cannot create");
    // write may take only part of the bytes, so the loop goes on from where it stopped; a call
    // interrupted by a signal is simply repeated.
    for (std::size_t written = 0; written < bytes.size();) {
        ssize_t n = ::write(file, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(file);
            return fail("cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    // The sync must come before the rename, or a crash could leave the final name on a file whose
    // contents never reached the disk.
    if (::fsync(file) != 0) {
        ::close(file);
        return fail("cannot write to disk");
    }
    ::close(file);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail("cannot rename");
    // Syncing the folder makes the rename itself last through a power cut. Its result is not
    // checked: the new copy is already in place by then.
    if (int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace Engine::detail
