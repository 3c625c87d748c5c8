#pragma once
// Zip archives held in memory, read with libzip, and extraction into a directory.
//
// Extraction never writes outside the target directory: an entry whose name is absolute, carries a
// drive letter or a backslash, or climbs out with ".." steps is skipped before any folder is made for
// it, and so is a symbolic-link entry (none is ever created) and an entry whose folder is a link that
// already exists in the target (no link on disk is followed, wherever it leads). Two settings cap what
// one archive may write: "zip.max_entries" (10000 entries) and "zip.max_total_bytes" (256 MiB
// uncompressed); an archive over either ends with an error before more than the cap reaches the disk.
//
// A failure is thrown (std::runtime_error) and ends the extraction; the entries already written stay,
// each one whole: a file is written beside its place and moved there once complete, so the entry being
// written when the failure came leaves nothing, and what stood at its place stays as it was.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace QarnModules {

/// A source of bytes read front to back.
class IInputStream {
public:
    virtual ~IInputStream() = default;
    /// Reads up to `count` bytes into `buffer`; 0 at the end. Throws on a read error.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
};

/// One entry of an archive as its central directory records it.
struct ZipEntry {
    std::uint64_t index = 0;
    std::string name;
    bool isDirectory = false;
    bool isSymbolicLink = false;
    /// Uncompressed size as recorded (it may lie); -1 when not recorded.
    std::int64_t size = -1;
};

/// An open archive over an in-memory copy of its bytes. Only reachable inside GetZipFileFromByteArray.
class ZipArchive {
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::uint64_t EntryCount() const;
    /// The entry at `index` (below EntryCount()).
    ZipEntry Entry(std::uint64_t index) const;
    /// A stream of the entry's uncompressed bytes; it must not outlive the archive.
    std::unique_ptr<IInputStream> OpenEntry(std::uint64_t index);

private:
    friend class ZipUtils;
    ZipArchive(std::vector<std::uint8_t> bytes);

    std::vector<std::uint8_t> m_Bytes;  // the in-memory stream the archive reads
    void* m_Archive = nullptr;          // zip_t*
};

class ZipUtils {
public:
    static constexpr std::string_view kMaxEntriesSetting = "zip.max_entries";
    static constexpr std::string_view kMaxTotalBytesSetting = "zip.max_total_bytes";
    static constexpr std::int64_t kDefaultMaxEntries = 10000;
    static constexpr std::int64_t kDefaultMaxTotalBytes = std::int64_t{256} << 20;
    static constexpr std::size_t kReadFullyChunk = 16384;

    /// Opens the archive in `zipFileData` and calls `zipFileAction` with it; the archive and its copy of
    /// the bytes are released when the action returns or anything throws (which then propagates).
    static void GetZipFileFromByteArray(std::span<const std::uint8_t> zipFileData,
                                        const std::function<void(ZipArchive&)>& zipFileAction);
    /// Every byte of `input`, read in chunks of at most 16384 bytes until a read returns 0.
    static std::vector<std::uint8_t> ReadFully(IInputStream& input);
    /// Writes every entry into `targetDirectory` (created with its parents), copying each file in reads of
    /// `bufferSize` bytes (at least 1). An entry recorded with size 0 or less becomes an empty file.
    static void ExtractZipFile(std::span<const std::uint8_t> zipFileData,
                               const std::filesystem::path& targetDirectory, std::int32_t bufferSize);
    /// Where entry `name` is written below `targetDirectory`, or empty when it would land outside.
    static std::filesystem::path OutputPath(const std::filesystem::path& targetDirectory,
                                            std::string_view name);
};

}  // namespace QarnModules
