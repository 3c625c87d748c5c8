// Replays every seed of every fuzz corpus (fuzz/corpus/<target>/) through the same entry points the
// libFuzzer targets drive, so that every input that once crashed a target is checked by the normal
// sanitizer build, with or without clang. An entry that breaks a promise aborts the program.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpusRoot = ROBUSTNESS_FUZZ_CORPUS_DIR;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzSeedReplay, EveryCorpusBelongsToATargetAndEveryTargetHasSeeds) {
    std::set<std::string> names;
    for (const auto& entry : FuzzEntries::All())
        names.emplace(entry.name);
    std::set<std::string> folders;
    for (const auto& folder : fs::directory_iterator(kCorpusRoot))
        if (folder.is_directory())
            folders.insert(folder.path().filename().string());
    EXPECT_EQ(folders, names);
}

TEST(FuzzSeedReplay, EverySeedRunsCleanly) {
    std::size_t replayed = 0;
    for (const auto& entry : FuzzEntries::All()) {
        std::size_t seeds = 0;
        for (const auto& file : fs::directory_iterator(kCorpusRoot / entry.name)) {
            if (!file.is_regular_file())
                continue;
            SCOPED_TRACE(file.path().string());
            const std::vector<std::uint8_t> bytes = ReadAll(file.path());
            entry.run(bytes);
            ++seeds;
        }
        EXPECT_GT(seeds, 0u) << entry.name;
        replayed += seeds;
    }
    std::printf("fuzz seed replay: %zu seeds replayed\n", replayed);
}

}  // namespace
