// The utility helpers' allocation and speed targets: Where into a reused list allocates nothing after
// its first call; a cached number text is served in at most 20 ns.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "frame/QueryHelper.h"
#include "frame/StringHelper.h"

// Every allocation of the program is counted, so a benchmark can report the ones its loop made.
namespace {
std::atomic<long long> g_Allocations{0};
}

void* operator new(std::size_t size) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// g++ 12 takes free() in a replaced operator delete for a mismatch with operator new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

struct Item {
    int id = 0;
    float speed = 0;
};

// Half of 10,000 items pass the filter, into one list reused across calls.
void BM_WhereIntoReusedList(benchmark::State& state) {
    std::vector<Item> items(10'000);
    for (int i = 0; i < 10'000; ++i)
        items[static_cast<std::size_t>(i)] = {i, static_cast<float>(i % 7)};
    std::vector<Item> results;
    const auto fast = [](const Item& item) { return item.id % 2 == 0; };
    Qarn::Query::Where(items, results, fast);  // the first call sizes the list
    const long long before = g_Allocations.load();
    for (auto _ : state) {
        auto& found = Qarn::Query::Where(items, results, fast);
        benchmark::DoNotOptimize(found.data());
    }
    const long long allocations = g_Allocations.load() - before;
    state.counters["allocs_after_first"] = static_cast<double>(allocations);
    state.counters["items"] = static_cast<double>(results.size());
    if (allocations != 0)
        state.SkipWithError("Where allocated after its first call");
}
BENCHMARK(BM_WhereIntoReusedList);

// 1,000 numbers cycled through, all cached before timing starts.
void BM_GetNumberCached(benchmark::State& state) {
    for (int n = 0; n < 1000; ++n)
        StringHelper::GetNumber(n * 37 - 5000);
    int n = 0;
    for (auto _ : state) {
        const std::string& text = StringHelper::GetNumber(n * 37 - 5000);
        benchmark::DoNotOptimize(text.data());
        n = n == 999 ? 0 : n + 1;
    }
}
BENCHMARK(BM_GetNumberCached);

}  // namespace
