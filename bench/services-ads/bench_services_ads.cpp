// Event numbering: every analytics event pushed through the services facade first takes
// EventCountModule::IncreaseCount on the plain store. Target: at most 1 us per call.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PrefsModule.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "services/analytics/EventCountModule.h"

namespace {

// The game's own event names, so that keys have realistic lengths and the store holds several.
constexpr std::array<const char*, 6> kEvents = {"click_fight",  "strength_bar_value", "play_level",
                                                "show_full_ad", "show_reward_ad",     "click_banner_ads"};

void IncreaseCount(benchmark::State& state, bool fileBacked) {
    Engine::Log::SetConsoleEnabled(false);
    const auto dir =
        std::filesystem::temp_directory_path() / ("armybattle-bench-count-" + std::to_string(::getpid()));
    if (fileBacked)
        Engine::PlayerPrefs::Open(dir);
    Qarn::JsonSerializerModule json;
    Qarn::PrefsModule store(json);
    Qarn::EventCountModule counter(store);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(counter.IncreaseCount(kEvents[i]));
        i = i + 1 == kEvents.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
    Engine::PlayerPrefs::UseInMemory();
    std::filesystem::remove_all(dir);
}

void BM_IncreaseCount_InMemoryStore(benchmark::State& state) {
    IncreaseCount(state, false);
}
void BM_IncreaseCount_FileBackedStore(benchmark::State& state) {
    IncreaseCount(state, true);
}

BENCHMARK(BM_IncreaseCount_InMemoryStore);
BENCHMARK(BM_IncreaseCount_FileBackedStore);

}  // namespace
