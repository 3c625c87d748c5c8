// Every single-bit flip of a real store: the data directory the game leaves after three levels
// (device role), each bit of the SQLite file and of its second copy flipped in turn, the store opened
// as the game opens it. kept_percent is the share of flips after which the player record still holds
// the level and coins of the last commit (target 100 %); unopenable counts the flips after which the
// store did not open at all. The work files live in /dev/shm where it exists, so the figure is not a
// measure of the disk. CI runs a sample of the same flips (tests/robustness/test_store_flips.cpp).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <numeric>

#include "tests/robustness/StoreFlips.h"

namespace {

namespace fs = std::filesystem;
using namespace store_flips;

void BM_EverySingleBitFlipOfARealStore(benchmark::State& state) {
    const fs::path root = FreshWorkRoot("store-flips"), image = root / "image";
    MakeRealStore(BENCH_GAME_BINARY, image, 3);
    const std::optional<Progress> expected = ReadProgress(image);
    if (!expected) {
        state.SkipWithError("the game left no progress");
        return;
    }
    Tally tally;
    for (auto _ : state) {
        for (const char* file : {"prefs.sqlite3", "prefs.sqlite3.copy"}) {
            std::vector<std::size_t> bits(fs::file_size(image / file) * 8);
            std::iota(bits.begin(), bits.end(), std::size_t{0});
            FlipBits(image, root / "work", file, bits, *expected, tally);
        }
    }
    for (const std::string& lost : tally.lost)
        std::fprintf(stderr, "lost: %s\n", lost.c_str());
    state.counters["flips"] = tally.flips;
    state.counters["kept_percent"] = tally.KeptPercent();
    state.counters["unopenable"] = tally.unopenable;
    fs::remove_all(root);
}
BENCHMARK(BM_EverySingleBitFlipOfARealStore)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
