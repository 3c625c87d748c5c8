// Damage is never taken for "busy": one flipped bit of a real store (made by the game itself) either
// leaves a store that opens with the player's progress or is handled as damage, and the game starts
// again. The named flips are those seen in the field: the header's file-format byte of a device store
// (bit 150) and of a development-host store (bit 146), and the schema text made to call a function
// that does not exist. The sample spreads 2,000 flips over the whole SQLite file and 400 over its
// second copy (every bit of both: bench/persistence/bench_store_flips.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ExitCodes.h"
#include "tests/robustness/StoreFlips.h"
#include "tests/support/ServicesScene.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace store_flips;

struct Played {
    int exitCode = -1;
    std::string output;
};

Played RunGame(const fs::path& dir, bool devHost) {
    std::string command = std::string(ROBUSTNESS_GAME_BINARY) + " --headless --bot --levels 1 --seed 5" +
                          (devHost ? " --dev-host" : "") + " --data-dir '" + dir.string() + "' 2>&1";
    Played played;
    FILE* pipe = ::popen(command.c_str(), "r");
    char chunk[4096];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
        played.output.append(chunk, n);
    int status = ::pclose(pipe);
    played.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return played;
}

bool AnythingMovedAside(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            return true;
    return false;
}

TEST(StoreFlips, DamageInTheHeaderOrTheSchemaIsMovedAsideAndTheGameStarts) {
    const testing_support::TempDir temp{"store-flips-named"};
    const fs::path root = temp.Path();
    struct Case {
        const char* name;
        bool devHost;
        std::size_t bit;  // -1: the schema's "type IN" made "type$IN", a call of an unknown function
    };
    const Case cases[] = {
        {"the file format byte of a device store", false, 150},
        {"the file format byte of a development-host store", true, 146},
        {"the schema calls a function that does not exist", false, std::size_t(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / "data";
        fs::remove_all(dir);
        Played first = RunGame(dir, c.devHost);
        ASSERT_EQ(first.exitCode, 0) << first.output;
        std::string bytes = ReadFile(dir / "prefs.sqlite3");
        std::size_t bit = c.bit;
        if (bit == std::size_t(-1)) {
            const std::size_t at = bytes.find("type IN");
            ASSERT_NE(at, std::string::npos);
            bit = (at + 4) * 8 + 2;  // ' ' (0x20) becomes '$' (0x24)
        }
        bytes[bit / 8] = static_cast<char>(bytes[bit / 8] ^ (1 << (bit % 8)));
        WriteAll(dir / "prefs.sqlite3", bytes);
        // The first start after the flip restores the progress from the second copy and says so; the
        // next says nothing more.
        for (int start = 0; start < 2; ++start) {
            Played next = RunGame(dir, c.devHost);
            EXPECT_EQ(next.exitCode, 0) << "start " << start << ": " << next.output;
            EXPECT_EQ(next.output.find("cannot be used now"), std::string::npos) << next.output;
            EXPECT_NE(next.output.find(start == 0 ? "Level 2" : "Level 3"), std::string::npos) << next.output;
            EXPECT_EQ(next.output.find("restored from its second copy") != std::string::npos, start == 0)
                << next.output;
        }
        EXPECT_TRUE(AnythingMovedAside(dir));
    }
}

TEST(StoreFlips, ASampleOfSingleBitFlipsKeepsTheLastCommitsProgress) {
    const fs::path root = FreshWorkRoot("store-flips-sample");
    const fs::path image = root / "image";
    MakeRealStore(ROBUSTNESS_GAME_BINARY, image, 3);
    const std::optional<Progress> expected = ReadProgress(image);
    ASSERT_TRUE(expected && expected->level > 0) << "the game left no progress";

    // Spread over each file, every bit position of a byte in turn.
    auto spread = [&](const std::string& file, std::size_t flips) {
        const std::size_t fileBits = fs::file_size(image / file) * 8;
        std::vector<std::size_t> bits;
        for (std::size_t i = 0; i < flips; ++i)
            bits.push_back(i * fileBits / flips / 8 * 8 + (i * 7) % 8);
        return bits;
    };
    Tally tally;
    FlipBits(image, root / "work", "prefs.sqlite3", spread("prefs.sqlite3", 2000), *expected, tally);
    FlipBits(image, root / "work", "prefs.sqlite3.copy", spread("prefs.sqlite3.copy", 400), *expected, tally);
    EXPECT_EQ(tally.unopenable, 0);
    EXPECT_EQ(tally.kept, tally.flips) << "kept " << tally.KeptPercent()
                                       << " %; lost, among others: " << ::testing::PrintToString(tally.lost);
    fs::remove_all(root);
}

}  // namespace
