/*
 * Reads zip archives held in memory through libzip and unpacks them below a target directory.
 * ExtractZipFile opens the archive, gathers the records of its entries and checks them against the
 * two caps, and then handles the entries one at a time. OutputPath judges the name as text alone,
 * MakeFolders then checks the real folders on disk for links, and the bytes go through a temporary
 * file that is renamed into place. That order matters, because nothing is created for an entry
 * until its name has passed. Bad names and links are skipped with a warning, while other failures
 * are thrown.
 */
#include "devtools/ZipUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cctype>
#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"

namespace QarnModules {

namespace fs = std::filesystem;

namespace {

zip_t* Handle(void* archive) {
    return static_cast<zip_t*>(archive);
}

// Turns a libzip error into text and releases it. The message is copied first because libzip owns
// the string it returns, and zip_error_fini may free it. The error must not be used again
// afterwards.
std::string ZipError(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

// Owns one open libzip entry and closes it on destruction, so the archive has to be still open at
// that moment. libzip reports a failed read as a negative count, which becomes an exception here
// before the value is turned into an unsigned size.
class ZipEntryStream final : public IInputStream {
public:
    explicit ZipEntryStream(zip_file_t* file) : m_File(file) {}
    ~ZipEntryStream() override { zip_fclose(m_File); }
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
        zip_int64_t read = zip_fread(m_File, buffer, count);
        if (read < 0)
            throw std::runtime_error(std::string("Zip: read failed: ") + zip_file_strerror(m_File));
        return static_cast<std::size_t>(read);
    }

private:
    zip_file_t* m_File;
};

// Compares whole path components, not characters, so "/out" contains "/out/a" but not "/outer/a".
// A path also counts as inside itself; OutputPath rules that case out separately.
bool IsInside(const fs::path& base, const fs::path& candidate) {
    auto b = base.begin();
    auto c = candidate.begin();
    for (; b != base.end(); ++b, ++c) {
        // A path such as "/out/" ends in an empty component that "/out/a" lacks, so the comparison
        // stops there as a match.
        if (b->empty() && std::next(b) == base.end())
            return true;  // a trailing separator
        if (c == candidate.end() || *b != *c)
            return false;
    }
    return true;
}

}  // namespace

// ---- archive --------------------------------------------------------------------------------------

ZipArchive::ZipArchive(std::vector<std::uint8_t> bytes) : m_Bytes(std::move(bytes)) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from m_Bytes, which must
    // therefore stay unchanged until the archive is discarded.
    zip_source_t* source = zip_source_buffer_create(m_Bytes.data(), m_Bytes.size(), 0, &error);
    if (!source)
        throw std::runtime_error("Zip: cannot read the archive: " + ZipError(&error));
    // On success the archive takes over the source; on failure the source still belongs to the
    // caller, hence the explicit free below. ZIP_CHECKCONS adds consistency checks that make
    // libzip refuse some archives it would otherwise open.
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        throw std::runtime_error("Zip: not a valid archive: " + ZipError(&error));
    }
    zip_error_fini(&error);
    m_Archive = archive;
}

// Discarding closes the archive without writing any changes and releases its source. The
// destructor body runs before the members are destroyed, so m_Bytes is still there.
ZipArchive::~ZipArchive() {
    if (m_Archive)
        zip_discard(Handle(m_Archive));
}

std::uint64_t ZipArchive::EntryCount() const {
    zip_int64_t count = zip_get_num_entries(Handle(m_Archive), 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

ZipEntry ZipArchive::Entry(std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(Handle(m_Archive), index, 0, &stat) != 0)
        throw std::runtime_error("Zip: cannot read entry " + std::to_string(index) + ": " +
                                 zip_strerror(Handle(m_Archive)));
    ZipEntry entry;
    entry.index = index;
    // The valid bits tell which fields libzip filled in. A missing name becomes an empty string,
    // which OutputPath later refuses.
    entry.name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
    entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? static_cast<std::int64_t>(stat.size) : -1;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    // Archives made on Unix keep the file mode in the upper 16 bits of the attributes. For
    // example, 0xA1FF0000 shifted down is octal 120777, whose type bits are 120000, a symbolic
    // link. For other systems those bits are not read as a mode and the flag stays false.
    if (zip_file_get_external_attributes(Handle(m_Archive), index, 0, &system, &attributes) == 0 &&
        system == ZIP_OPSYS_UNIX)
        entry.isSymbolicLink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
    return entry;
}

std::unique_ptr<IInputStream> ZipArchive::OpenEntry(std::uint64_t index) {
    zip_file_t* file = zip_fopen_index(Handle(m_Archive), index, 0);
    if (!file)
        throw std::runtime_error("Zip: cannot open entry " + std::to_string(index) + ": " +
                                 zip_strerror(Handle(m_Archive)));
    return std::make_unique<ZipEntryStream>(file);
}

// ---- utilities ------------------------------------------------------------------------------------

void ZipUtils::GetZipFileFromByteArray(std::span<const std::uint8_t> zipFileData,
                                       const std::function<void(ZipArchive&)>& zipFileAction) {
    ZipArchive archive(std::vector<std::uint8_t>(zipFileData.begin(), zipFileData.end()));
    // The archive is opened even when there is no action, so invalid bytes throw in either case.
    if (zipFileAction)
        zipFileAction(archive);
}

std::vector<std::uint8_t> ZipUtils::ReadFully(IInputStream& input) {
    std::vector<std::uint8_t> buffer(kReadFullyChunk);
    std::vector<std::uint8_t> result;
    // Only the bytes actually read are appended, since a read may fill less than the buffer. With
    // full reads, 40000 bytes arrive as 16384, 16384 and 7232, and then a 0 ends the loop.
    while (std::size_t read = input.Read(buffer.data(), buffer.size()))
        result.insert(result.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read));
    return result;
}

// Works on the text of the paths and never touches the disk, so links have to be checked
// separately. An empty result means the entry must be skipped.
fs::path ZipUtils::OutputPath(const fs::path& targetDirectory, std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return {};
    // Refuses names such as "C:x". The cast is needed because isalpha is undefined for negative
    // char values.
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return {};
    // Normalizing folds inner steps before the check: "a/../b.txt" becomes "b.txt" and is
    // accepted, while "a/../../b.txt" becomes "../b.txt" and is refused below.
    fs::path relative = fs::path(name).lexically_normal();
    if (relative.is_absolute() || relative.has_root_name())
        return {};
    if (!relative.empty() && *relative.begin() == "..")
        return {};
    fs::path base = targetDirectory.lexically_normal();
    fs::path joined = (base / relative).lexically_normal();
    // "." or "x/.." names the target itself, which no entry may replace.
    if (!IsInside(base, joined) || joined == base || joined == base / "")
        return {};
    return joined;
}

namespace {

// Makes the folders of `target` named by `relative`, one step at a time. False, with nothing made, when
// a step is a link (even one that leads back inside): the folder is not followed.
bool MakeFolders(const fs::path& target, const fs::path& relative) {
    fs::path at = target;
    for (const fs::path& step : relative) {
        at /= step;
        // symlink_status describes the link itself, where status would describe what it points to.
        // Everything below a newly created folder is new as well, so a link can only turn up
        // before the first folder is made.
        const fs::file_status status = fs::symlink_status(at);
        if (fs::is_symlink(status))
            return false;
        if (fs::exists(status)) {
            if (!fs::is_directory(status))
                throw std::runtime_error("Zip: cannot create the folder " + at.string() +
                                         ": a file is in the way");
            continue;
        }
        fs::create_directory(at);
    }
    return true;
}

// A fresh file name in `folder`, created empty (so that it stays unique) with the permissions a new
// file gets.
fs::path TemporaryName(const fs::path& folder) {
    static std::uint64_t counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path name = folder / (".zip-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        // O_EXCL makes the open fail if the name is already taken, even by a dangling link. In
        // that case the next counter value is tried; any other error ends the attempts at once.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        if (errno != EEXIST)
            break;
    }
    throw std::runtime_error("Zip: cannot create a file in " + folder.string());
}

// Removes a temporary file unless it was placed.
struct TemporaryFile {
    fs::path path;
    ~TemporaryFile() {
        // The error_code overload keeps remove from throwing, which matters when this runs while
        // another exception is unwinding.
        std::error_code ignored;
        if (!path.empty())
            fs::remove(path, ignored);
    }
};

}  // namespace

void ZipUtils::ExtractZipFile(std::span<const std::uint8_t> zipFileData, const fs::path& targetDirectory,
                              std::int32_t bufferSize) {
    if (bufferSize <= 0)
        throw std::invalid_argument("Zip: the buffer size must be at least 1 byte");
    const std::int64_t maxEntries = Engine::Settings::GetInt(kMaxEntriesSetting, kDefaultMaxEntries);
    const std::int64_t maxTotalBytes = Engine::Settings::GetInt(kMaxTotalBytesSetting, kDefaultMaxTotalBytes);

    fs::create_directories(targetDirectory);
    // Resolves links in the target path itself once, so that the later link checks concern only
    // the folders below it.
    const fs::path realTarget = fs::canonical(targetDirectory);

    GetZipFileFromByteArray(zipFileData, [&](ZipArchive& archive) {
        const std::uint64_t count = archive.EntryCount();
        // A negative cap is raised to 0 first; cast directly to unsigned it would become a huge
        // limit.
        if (count > static_cast<std::uint64_t>(std::max<std::int64_t>(0, maxEntries)))
            throw std::runtime_error("Zip: the archive holds " + std::to_string(count) +
                                     " entries, more than " + std::to_string(maxEntries));
        std::vector<ZipEntry> entries;
        entries.reserve(count);
        // Adds up the recorded sizes before any entry is written, including those of entries
        // skipped later. Recorded sizes may be wrong, so the bytes are counted again while they
        // are copied.
        std::int64_t recordedTotal = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            entries.push_back(archive.Entry(i));
            if (entries.back().size > 0 && !entries.back().isDirectory)
                recordedTotal += entries.back().size;
            if (recordedTotal > maxTotalBytes)
                throw std::runtime_error("Zip: the archive unpacks to more than " +
                                         std::to_string(maxTotalBytes) + " bytes");
        }

        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bufferSize));
        std::int64_t written = 0;
        for (const ZipEntry& entry : entries) {
            // The name passes the containment check before anything is made for it.
            const fs::path output = OutputPath(realTarget, entry.name);
            if (output.empty()) {
                Engine::Log::Warning("Zip: skipped an entry outside the target directory: " + entry.name);
                continue;
            }
            if (entry.isSymbolicLink) {
                Engine::Log::Warning("Zip: skipped a symbolic link entry: " + entry.name);
                continue;
            }
            // For a file only the parent folders are made; "a.txt" has none, so the loop in
            // MakeFolders does not run.
            const fs::path relative = output.lexically_relative(realTarget);
            if (!MakeFolders(realTarget, entry.isDirectory ? relative : relative.parent_path())) {
                Engine::Log::Warning("Zip: skipped an entry whose folder is a link: " + entry.name);
                continue;
            }
            if (entry.isDirectory)
                continue;

            // Written beside its place and moved there whole, which also replaces a link at the
            // output path instead of writing through it.
            TemporaryFile part{TemporaryName(output.parent_path())};
            {
                // The enclosing block closes this stream before the file is renamed.
                std::ofstream file(part.path, std::ios::binary | std::ios::trunc);
                if (!file)
                    throw std::runtime_error("Zip: cannot create " + output.string());
                if (entry.size > 0) {
                    std::unique_ptr<IInputStream> input = archive.OpenEntry(entry.index);
                    while (std::size_t read = input->Read(buffer.data(), buffer.size())) {
                        // The count runs across all entries and is checked before the write. With
                        // a cap of 100 and 90 bytes written, a read of 16 throws and none of those
                        // 16 reach the file.
                        if (written + static_cast<std::int64_t>(read) > maxTotalBytes)
                            throw std::runtime_error("Zip: the archive unpacks to more than " +
                                                     std::to_string(maxTotalBytes) + " bytes");
                        file.write(reinterpret_cast<const char*>(buffer.data()),
                                   static_cast<std::streamsize>(read));
                        // Pushes buffered bytes out now, so that a failure such as a full disk
                        // shows in the stream state before the file is moved into place.
                        file.flush();
                        if (!file)
                            throw std::runtime_error("Zip: cannot write " + output.string());
                        written += static_cast<std::int64_t>(read);
                    }
                }
            }
            // Renaming replaces a file or a link at the output path; an entry written stays, whatever
            // happens to the ones after it.
            fs::rename(part.path, output);
            // Clearing the path tells the destructor that nothing is left to remove. If the rename
            // throws, the path is still set and the temporary file is deleted.
            part.path.clear();
        }
    });
}

}  // namespace QarnModules
