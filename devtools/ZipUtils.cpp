#include "devtools/ZipUtils.h"

#include <sys/stat.h>
#include <zip.h>

#include <cctype>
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

std::string ZipError(zip_error_t* error) {
    std::string text = zip_error_strerror(error);
    zip_error_fini(error);
    return text;
}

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

// Entry names go into log lines; control characters would break the one-line rule.
std::string Printable(std::string_view name) {
    std::string result;
    for (unsigned char c : name)
        result += std::iscntrl(c) ? '?' : static_cast<char>(c);
    return result;
}

bool IsInside(const fs::path& base, const fs::path& candidate) {
    auto b = base.begin();
    auto c = candidate.begin();
    for (; b != base.end(); ++b, ++c) {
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
    zip_source_t* source = zip_source_buffer_create(m_Bytes.data(), m_Bytes.size(), 0, &error);
    if (!source)
        throw std::runtime_error("Zip: cannot read the archive: " + ZipError(&error));
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive) {
        zip_source_free(source);
        throw std::runtime_error("Zip: not a valid archive: " + ZipError(&error));
    }
    zip_error_fini(&error);
    m_Archive = archive;
}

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
    entry.name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
    entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
    entry.size = (stat.valid & ZIP_STAT_SIZE) ? static_cast<std::int64_t>(stat.size) : -1;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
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
    if (zipFileAction)
        zipFileAction(archive);
}

std::vector<std::uint8_t> ZipUtils::ReadFully(IInputStream& input) {
    std::vector<std::uint8_t> buffer(kReadFullyChunk);
    std::vector<std::uint8_t> result;
    while (std::size_t read = input.Read(buffer.data(), buffer.size()))
        result.insert(result.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(read));
    return result;
}

fs::path ZipUtils::OutputPath(const fs::path& targetDirectory, std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return {};
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return {};
    fs::path relative = fs::path(name).lexically_normal();
    if (relative.is_absolute() || relative.has_root_name())
        return {};
    if (!relative.empty() && *relative.begin() == "..")
        return {};
    fs::path base = targetDirectory.lexically_normal();
    fs::path joined = (base / relative).lexically_normal();
    if (!IsInside(base, joined))
        return {};
    return joined;
}

void ZipUtils::ExtractZipFile(std::span<const std::uint8_t> zipFileData, const fs::path& targetDirectory,
                              std::int32_t bufferSize) {
    if (bufferSize <= 0)
        throw std::invalid_argument("Zip: the buffer size must be at least 1 byte");
    const std::int64_t maxEntries = Engine::Settings::GetInt(kMaxEntriesSetting, kDefaultMaxEntries);
    const std::int64_t maxTotalBytes = Engine::Settings::GetInt(kMaxTotalBytesSetting, kDefaultMaxTotalBytes);

    fs::create_directories(targetDirectory);
    const fs::path realTarget = fs::canonical(targetDirectory);

    GetZipFileFromByteArray(zipFileData, [&](ZipArchive& archive) {
        const std::uint64_t count = archive.EntryCount();
        if (count > static_cast<std::uint64_t>(std::max<std::int64_t>(0, maxEntries)))
            throw std::runtime_error("Zip: the archive holds " + std::to_string(count) +
                                     " entries, more than " + std::to_string(maxEntries));
        std::vector<ZipEntry> entries;
        entries.reserve(count);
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
            fs::path output = OutputPath(realTarget, entry.name);
            if (output.empty()) {
                Engine::Log::Warning("Zip: skipped an entry outside the target directory: " +
                                     Printable(entry.name));
                continue;
            }
            if (entry.isSymbolicLink) {
                Engine::Log::Warning("Zip: skipped a symbolic link entry: " + Printable(entry.name));
                continue;
            }
            if (entry.isDirectory) {
                fs::create_directories(output);
                continue;
            }
            fs::create_directories(output.parent_path());
            // A directory already on disk may be a link leading elsewhere; resolve before writing.
            if (!IsInside(realTarget, fs::canonical(output.parent_path()))) {
                Engine::Log::Warning(
                    "Zip: skipped an entry whose folder leads outside the target directory: " +
                    Printable(entry.name));
                continue;
            }
            // Replace a link at the output path rather than writing through it.
            if (fs::is_symlink(fs::symlink_status(output)))
                fs::remove(output);

            std::ofstream file(output, std::ios::binary | std::ios::trunc);
            if (!file)
                throw std::runtime_error("Zip: cannot create " + output.string());
            if (entry.size <= 0)
                continue;
            std::unique_ptr<IInputStream> input = archive.OpenEntry(entry.index);
            while (std::size_t read = input->Read(buffer.data(), buffer.size())) {
                if (written + static_cast<std::int64_t>(read) > maxTotalBytes) {
                    file.close();
                    fs::remove(output);
                    throw std::runtime_error("Zip: the archive unpacks to more than " +
                                             std::to_string(maxTotalBytes) + " bytes");
                }
                file.write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(read));
                file.flush();
                if (!file)
                    throw std::runtime_error("Zip: cannot write " + output.string());
                written += static_cast<std::int64_t>(read);
            }
        }
    });
}

}  // namespace QarnModules
