// Costs of the persistence layer: deriving the encrypted store's keys at start-up, one secure write
// and read of a typical record-sized text, committing a batch of changed preferences to disk, and
// opening a store of 20 or 10,000 keys (its full integrity check and the load through the key index).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <vector>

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

double P99(const std::vector<double>& times) {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    return sorted[std::min(sorted.size() - 1,
                           static_cast<std::size_t>(0.99 * static_cast<double>(sorted.size())))];
}

// A store of `keys` texts of record size, closed, in a fresh folder; empty on failure.
std::filesystem::path MakeStore(int keys) {
    Engine::Log::SetConsoleEnabled(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "armybattle-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    Engine::PreferenceStore store;
    if (!store.Open(pattern))
        return {};
    for (int i = 0; i < keys; ++i)
        store.SetString("key" + std::to_string(i), std::string(120, static_cast<char>('a' + i % 26)));
    return store.Close() ? std::filesystem::path(pattern) : std::filesystem::path();
}

// Targets: 20 ms at 10,000 keys (a start-up cost paid once), 1 ms at 20. One open per repetition, so
// that the percentile is over single opens.
void BM_OpenStore(benchmark::State& state) {
    const std::filesystem::path dir = MakeStore(static_cast<int>(state.range(0)));
    if (dir.empty()) {
        state.SkipWithError("cannot make the store");
        return;
    }
    for (auto _ : state) {
        Engine::PreferenceStore store;
        if (!store.Open(dir))
            state.SkipWithError("cannot open the store");
        benchmark::DoNotOptimize(store.Keys().size());
        state.PauseTiming();  // closing is not part of the start-up
        store.Close();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpenStore)
    ->Arg(20)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(100)
    ->ComputeStatistics("p99", P99)
    ->ReportAggregatesOnly(true);

// The opening check alone, the index-comparing one the store runs (1) against the quicker one that
// misses a key changed in its row (0), on the same file.
void BM_OpeningCheck(benchmark::State& state) {
    const std::filesystem::path dir = MakeStore(static_cast<int>(state.range(0)));
    if (dir.empty()) {
        state.SkipWithError("cannot make the store");
        return;
    }
    const char* sql = state.range(1) ? "PRAGMA integrity_check" : "PRAGMA quick_check";
    for (auto _ : state) {
        sqlite3* database = nullptr;
        sqlite3_open_v2((dir / Engine::PreferenceStore::kFileName).c_str(), &database, SQLITE_OPEN_READONLY,
                        nullptr);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(database, sql, -1, &check, nullptr);
        if (sqlite3_step(check) != SQLITE_ROW)
            state.SkipWithError("the check did not run");
        sqlite3_finalize(check);
        sqlite3_close(database);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_OpeningCheck)
    ->ArgsProduct({{20, 10'000}, {0, 1}})
    ->ArgNames({"keys", "full"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(100)
    ->ComputeStatistics("p99", P99)
    ->ReportAggregatesOnly(true);

}  // namespace
