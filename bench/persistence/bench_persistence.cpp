// Costs of the persistence layer: deriving the encrypted store's keys at start-up, one secure write
// and read of a typical record-sized text, and committing a batch of changed preferences to disk.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "persistence/SecurityPrefs.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/data/PreferenceStore.h"

namespace {

// Target: 2 ms for both PBKDF2 streams.
void BM_StartupKeyDerivation(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(SecurityPrefs::DeriveKeys());
}
BENCHMARK(BM_StartupKeyDerivation)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Target: 10 us for SetString then GetString of 200 characters.
void BM_SecureSetThenGetString200(benchmark::State& state) {
    Engine::PlayerPrefs::UseInMemory();
    const std::string value(200, 'q');
    SecurityPrefs::SetString("warm-up", value);  // derives the keys once, outside the timing
    for (auto _ : state) {
        SecurityPrefs::SetString("PlayerData", value);
        benchmark::DoNotOptimize(SecurityPrefs::GetString("PlayerData", ""));
    }
    Engine::PlayerPrefs::UseInMemory();
}
BENCHMARK(BM_SecureSetThenGetString200)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Expected about 5 ms on a phone-class disk: one transaction with a synchronous WAL commit.
void BM_Save20ChangedKeys(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "armybattle-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    {
        Engine::PreferenceStore store;
        if (!store.Open(pattern)) {
            state.SkipWithError("cannot open the store");
            return;
        }
        int round = 0;
        for (auto _ : state) {
            ++round;
            for (int i = 0; i < 20; ++i)
                store.SetInt("key" + std::to_string(i), round * 100 + i);
            if (!store.Save())
                state.SkipWithError("Save failed");
        }
    }
    std::filesystem::remove_all(pattern);
}
BENCHMARK(BM_Save20ChangedKeys)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
