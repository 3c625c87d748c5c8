// Zip extraction against archives built here, hostile ones included: nothing may land outside the
// target directory, no link is created, and the caps hold before the disk fills.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstring>
#include <fstream>

#include "devtools/ZipUtils.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/Files.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using QarnModules::ZipUtils;
using Bytes = std::vector<std::uint8_t>;

// The tests fill this by position, so the order of the three flags matters: swapping two would
// silently change the archives. For a symbolic link, data holds the path it leads to.
struct Entry {
    std::string name;
    std::string data;
    bool directory = false;
    bool symbolicLink = false;
    bool deflate = false;
};

// An archive in memory, written with libzip.
Bytes MakeZip(const std::vector<Entry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    // Starts as an empty buffer owned by the source, which grows as the archive is written into
    // it.
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    // Closing the archive gives up its reference to the source. This extra one keeps the written
    // bytes readable afterwards.
    zip_source_keep(memory);
    zip_t* archive = zip_open_from_source(memory, ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const Entry& entry : entries) {
        if (entry.directory) {
            EXPECT_GE(zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8), 0) << entry.name;
            continue;
        }
        // The final 0 tells libzip not to free the data. It keeps only a pointer into the entry,
        // so the entries must stay alive until the archive is closed.
        zip_source_t* data = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        EXPECT_GE(index, 0) << entry.name;
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        // Zip keeps the Unix mode in the upper 16 bits of the external attributes. Link type and
        // permissions make 0xA1FF, stored as 0xA1FF0000, and without that type the entry would
        // count as an ordinary file.
        if (entry.symbolicLink)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    // The entry data is read, compressed and written only here, so errors in it show up at this
    // call and not when the entry is added.
    EXPECT_EQ(zip_close(archive), 0);
    // The source has to be opened again for reading. Seeking to the end and asking for the
    // position gives the size of the finished archive.
    zip_source_open(memory);
    zip_source_seek(memory, 0, SEEK_END);
    Bytes bytes(static_cast<std::size_t>(zip_source_tell(memory)));
    zip_source_seek(memory, 0, SEEK_SET);
    zip_source_read(memory, bytes.data(), bytes.size());
    zip_source_close(memory);
    // Gives back the reference kept above, which frees the buffer. The bytes have been copied out
    // by then.
    zip_source_free(memory);
    zip_error_fini(&error);
    return bytes;
}

// Zip headers store numbers with the lowest byte first: 100 becomes 64 00 00 00 in hexadecimal.
void PutLittleEndian32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Rewrites the uncompressed size that both the local and the central header record for `name`.
void ForgeRecordedSize(Bytes& bytes, const std::string& name, std::uint32_t size) {
    int patched = 0;
    // 46 is the fixed length of a central header, the longer of the two kinds, so neither name
    // comparison reads past the end. A local header is not missed by this, since the central
    // directory follows it.
    for (std::size_t i = 0; i + 46 + name.size() <= bytes.size(); ++i) {
        if (bytes[i] != 'P' || bytes[i + 1] != 'K')
            continue;
        // "PK" 3 4 opens a local header, with the uncompressed size at offset 22 and the name at
        // 30.
        if (bytes[i + 2] == 3 && bytes[i + 3] == 4 &&
            std::memcmp(&bytes[i + 30], name.data(), name.size()) == 0) {
            PutLittleEndian32(bytes, i + 22, size);
            ++patched;
        } else if (bytes[i + 2] == 1 && bytes[i + 3] == 2 &&
                   std::memcmp(&bytes[i + 46], name.data(), name.size()) == 0) {
            // In a central header, opened by "PK" 1 2, the size lies at offset 24 and the name at
            // 46. Checksum and compressed size stay as they were, so only the claimed size is
            // false.
            PutLittleEndian32(bytes, i + 24, size);
            ++patched;
        }
    }
    // One local and one central header must match. The comparison covers only the length of the
    // given name, so another entry whose name starts with it would be patched too and push the
    // count above two.
    ASSERT_EQ(patched, 2);
}

using testing_support::ReadFile;

struct ZipFixture : ::testing::Test {
    testing_support::TempDir temp{"zip"};
    fs::path root = temp.Path();
    fs::path target = root / "out" / "deep";

    void SetUp() override { Engine::Log::SetConsoleEnabled(false); }
    void TearDown() override {
        Engine::Settings::Clear();
        Engine::Log::SetConsoleEnabled(true);
    }

    // Every path below the root, relative to it.
    std::vector<std::string> Tree() const {
        std::vector<std::string> paths;
        // The iterator lists links to directories but does not enter them.
        for (const auto& item : fs::recursive_directory_iterator(root))
            paths.push_back(fs::relative(item.path(), root));
        // Directory iteration has no fixed order, so the list is sorted before it is compared with
        // literals.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

TEST_F(ZipFixture, ExtractsDirectoriesAndFilesInArchiveOrder) {
    Bytes zip = MakeZip({{"docs", "", true},
                         {"docs/readme.txt", "hello"},
                         {"a/b/c.bin", std::string(70000, 'x'), false, false, true}});
    ZipUtils::ExtractZipFile(zip, target, 4096);
    EXPECT_EQ(ReadFile(target / "docs" / "readme.txt"), "hello");
    EXPECT_EQ(ReadFile(target / "a" / "b" / "c.bin"), std::string(70000, 'x'));

    // A second run replaces what is there.
    ZipUtils::ExtractZipFile(MakeZip({{"docs/readme.txt", "new"}}), target, 1);
    EXPECT_EQ(ReadFile(target / "docs" / "readme.txt"), "new");
}

TEST_F(ZipFixture, EmptyArchiveCreatesOnlyTheTarget) {
    // The end record alone, with its counts and offsets at zero, is a valid archive without
    // entries.
    Bytes empty = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ZipUtils::ExtractZipFile(empty, target, 1024);
    EXPECT_EQ(Tree(), (std::vector<std::string>{"out", "out/deep"}));
}

TEST_F(ZipFixture, EntryRecordedWithSizeZeroBecomesAnEmptyFile) {
    Bytes zip = MakeZip({{"claims-empty.txt", "not empty at all"}});
    // The archive holds 16 bytes for this entry but now claims none. The claim wins: an empty file
    // is made, not an error and not a skipped entry.
    ForgeRecordedSize(zip, "claims-empty.txt", 0);
    ZipUtils::ExtractZipFile(zip, target, 1024);
    EXPECT_TRUE(fs::exists(target / "claims-empty.txt"));
    EXPECT_EQ(fs::file_size(target / "claims-empty.txt"), 0u);
}

TEST_F(ZipFixture, EscapingNamesAndLinksAreSkippedAndNothingLandsOutside) {
    // The first five names leave the target by parent steps, an absolute path, a backslash taken
    // as separator, or a drive letter. "x/.." and "." come out as the target itself, which cannot
    // be a file. "inner/../kept.txt" also has a parent step but stays inside, so names are judged
    // by where they lead.
    Bytes zip = MakeZip({
        {"../escape1.txt", "x"},
        {"inner/../../escape2.txt", "x"},
        {"/tmp/devtools_absolute_escape.txt", "x"},
        {"..\\escape3.txt", "x"},
        {"C:/escape4.txt", "x"},
        {"link", "../../..", false, true},
        {"x/..", "the target itself"},
        {".", "the target itself"},
        {"inner/../kept.txt", "kept"},
    });
    // The count covers the whole process, so the test compares against its value before the call.
    const auto warnings = Engine::Log::Count(Engine::LogType::Warning);
    ZipUtils::ExtractZipFile(zip, target, 1024);
    EXPECT_EQ(Engine::Log::Count(Engine::LogType::Warning), warnings + 8);  // one per skipped entry
    // "inner" is missing from the tree: the name is reduced to "kept.txt" before folders are made.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"out", "out/deep", "out/deep/kept.txt"}));
    // This path lies outside the root, where Tree cannot see it, so it needs its own check.
    EXPECT_FALSE(fs::exists("/tmp/devtools_absolute_escape.txt"));
    EXPECT_TRUE(ZipUtils::OutputPath(target, "a/./b").string().ends_with("a/b"));
}

TEST_F(ZipFixture, AFolderLinkAlreadyOnDiskIsNotFollowed) {
    fs::create_directories(target);
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", target / "linked");
    fs::create_symlink(root / "elsewhere" / "victim.txt", target / "file-link.txt");
    ZipUtils::ExtractZipFile(MakeZip({{"linked/planted.txt", "x"}, {"file-link.txt", "replaced"}}), target,
                             1024);
    EXPECT_FALSE(fs::exists(root / "elsewhere" / "planted.txt"));
    EXPECT_FALSE(fs::exists(root / "elsewhere" / "victim.txt"));
    EXPECT_FALSE(fs::is_symlink(target / "file-link.txt"));
    EXPECT_EQ(ReadFile(target / "file-link.txt"), "replaced");
}

// No folder is made through a link on disk, wherever it leads, nor for a name that fails the
// containment check.
TEST_F(ZipFixture, NoFolderIsMadeThroughALinkOrBeforeTheNameIsChecked) {
    fs::create_directories(target / "inside");
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", target / "linked");
    // This link stays within the target, and entries below it are refused all the same: the rule
    // is about passing through a link, not about where it ends.
    fs::create_directory_symlink(target / "inside", target / "loop");
    const auto warnings = Engine::Log::Count(Engine::LogType::Warning);
    // Six of the seven entries must be skipped, each with one warning, and only "kept/" goes
    // through. Folder entries and files are mixed because both can cause folders to be made.
    ZipUtils::ExtractZipFile(MakeZip({{"linked/newdir/", "", true},
                                      {"linked/a/b/file.txt", "x"},
                                      {"loop/made/", "", true},
                                      {"loop/file.txt", "x"},
                                      {"made/../../../escape/", "", true},
                                      {"made/../../../escape/file.txt", "x"},
                                      {"kept/", "", true}}),
                             target, 16);
    EXPECT_EQ(Engine::Log::Count(Engine::LogType::Warning), warnings + 6);
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
    EXPECT_TRUE(fs::is_empty(target / "inside"));
    // The name starts with "made" but leads outside. Creating its folders piece by piece before
    // checking the whole name would leave this one behind.
    EXPECT_FALSE(fs::exists(target / "made"));
    // From "made", three parent steps lead through the target and "out" to the root, so this is
    // where the folder would appear.
    EXPECT_FALSE(fs::exists(root / "escape"));
    EXPECT_FALSE(fs::exists(root / "out" / "escape"));
    EXPECT_TRUE(fs::is_directory(target / "kept"));
}

TEST_F(ZipFixture, ArchivesOverTheCapsFailBeforeFillingTheDisk) {
    Engine::Settings::Set(ZipUtils::kMaxTotalBytesSetting, "1048576");
    Engine::Settings::Set(ZipUtils::kMaxEntriesSetting, "3");
    const std::string zeros(4 << 20, '\0');

    // Honestly recorded: refused before anything is written.
    EXPECT_THROW(ZipUtils::ExtractZipFile(MakeZip({{"bomb.bin", zeros, false, false, true}}), target, 65536),
                 std::runtime_error);
    EXPECT_FALSE(fs::exists(target / "bomb.bin"));
    EXPECT_THROW(
        ZipUtils::ExtractZipFile(MakeZip({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}}), target, 16),
        std::runtime_error);
    EXPECT_FALSE(fs::exists(target / "1"));

    // Recorded as small but inflating to 4 MiB: stopped while it is written.
    Bytes lying = MakeZip({{"small.txt", "fine"}, {"bomb.bin", zeros, false, false, true}});
    ForgeRecordedSize(lying, "bomb.bin", 100);
    try {
        ZipUtils::ExtractZipFile(lying, target, 65536);
        ADD_FAILURE() << "the lying bomb was extracted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("more than 1048576 bytes"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Tree(), (std::vector<std::string>{"out", "out/deep", "out/deep/small.txt"}))
        << "the entry written before the failure stays";
}

// A failed extraction ends there: the entries written before the failure stay (a file it replaced
// included), and the entry being written leaves nothing, neither a part of itself nor a temporary file.
TEST_F(ZipFixture, AFailedExtractionKeepsTheEntriesAlreadyWritten) {
    ZipUtils::ExtractZipFile(MakeZip({{"keep/old.txt", "before"}, {"keep/other.txt", "other"}}), target, 64);
    Engine::Settings::Set(ZipUtils::kMaxTotalBytesSetting, "1048576");
    Bytes lying = MakeZip({{"keep/old.txt", "after"},
                           {"keep/new/deeper/made.txt", "made"},
                           {"fresh/", "", true},
                           {"bomb.bin", std::string(4 << 20, '\0'), false, false, true},
                           {"later.txt", "never"}});
    ForgeRecordedSize(lying, "bomb.bin", 100);
    EXPECT_THROW(ZipUtils::ExtractZipFile(lying, target, 65536), std::runtime_error);
    EXPECT_EQ(ReadFile(target / "keep" / "old.txt"), "after");
    EXPECT_EQ(ReadFile(target / "keep" / "other.txt"), "other");
    EXPECT_EQ(ReadFile(target / "keep" / "new" / "deeper" / "made.txt"), "made");
    EXPECT_TRUE(fs::is_directory(target / "fresh"));
    EXPECT_FALSE(fs::exists(target / "bomb.bin"));
    EXPECT_FALSE(fs::exists(target / "later.txt"));
    for (const std::string& path : Tree())
        EXPECT_EQ(path.find(".zip-"), std::string::npos) << path;
    std::ofstream(root / "plain.txt") << "x";
    EXPECT_EQ(fs::status(target / "keep" / "new" / "deeper" / "made.txt").permissions(),
              fs::status(root / "plain.txt").permissions())
        << "an extracted file gets the permissions of any new file";
}

TEST_F(ZipFixture, BadInputIsReportedAndReleased) {
    EXPECT_THROW(ZipUtils::ExtractZipFile(Bytes{'n', 'o', 't', 'z', 'i', 'p'}, target, 1024),
                 std::runtime_error);
    // The archive is valid here, so the exception comes from the zero alone, and its type differs
    // from that for a damaged archive.
    EXPECT_THROW(ZipUtils::ExtractZipFile(MakeZip({{"a", "b"}}), target, 0), std::invalid_argument);
    bool ran = false;
    // The opened archive is passed to the action, and what the action throws must reach the caller
    // with its type unchanged.
    EXPECT_THROW(ZipUtils::GetZipFileFromByteArray(MakeZip({{"a", "b"}}),
                                                   [&](QarnModules::ZipArchive& archive) {
                                                       ran = archive.EntryCount() == 1;
                                                       throw std::logic_error("from the action");
                                                   }),
                 std::logic_error);
    // Set before the throw, so it shows that the action ran on an archive with one entry and that
    // the exception did come from it.
    EXPECT_TRUE(ran);
}

// A stream of `size` bytes that counts the reads asked of it.
class CountingStream final : public QarnModules::IInputStream {
public:
    explicit CountingStream(std::size_t size) : m_Left(size) {}
    // Hands out as much as is asked for until the stock runs low, then the rest, then 0 on each
    // further call, which is the sign for the end.
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
        ++reads;
        std::size_t n = std::min(count, m_Left);
        std::memset(buffer, 7, n);
        m_Left -= n;
        return n;
    }
    // Counts the final read that returns 0 as well.
    int reads = 0;

private:
    std::size_t m_Left;
};

TEST(ZipReadFully, ReadsInChunksUntilAReadReturnsNothing) {
    CountingStream exact(16384);
    EXPECT_EQ(ZipUtils::ReadFully(exact).size(), 16384u);
    // The first read takes all 16384 bytes, but a full chunk does not tell whether more follows,
    // so a second read has to return 0.
    EXPECT_EQ(exact.reads, 2);
    CountingStream longer(40000);
    Bytes bytes = ZipUtils::ReadFully(longer);
    EXPECT_EQ(bytes.size(), 40000u);
    // Chunks of 16384, 16384 and 7232 bytes make 40000, and the fourth read returns 0. The short
    // third read alone is not taken as the end.
    EXPECT_EQ(longer.reads, 4);
    CountingStream empty(0);
    // The very first read returns 0, which gives an empty result and no error.
    EXPECT_TRUE(ZipUtils::ReadFully(empty).empty());
}

}  // namespace
