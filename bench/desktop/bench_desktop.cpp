// Frame time of the desktop host during a 1,000-unit fight of the real game scene, drawn offscreen with
// SDL's software renderer at 540 x 960: the drawing alone (reading the scene, shapes, texts, the debug
// GUI's draw data, presenting) and the whole frame (the world's step as well). Each iteration is one
// frame; the median and the 99th percentile of the frame times are reported as counters. The sound is
// on, through SDL's dummy audio driver where no other is asked for (a machine without a device would
// otherwise leave it out of the frame): the game's effects are played and each frame's share mixed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "game/GameController.h"
#include "game/GameScene.h"
#include "platform/audio/Audio.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/world/Button.h"

namespace {

constexpr int kPerSide = 500;

struct Fight {
    std::unique_ptr<Engine::DesktopHost> host;
    ArmyBattle::GameScene scene;
};

// Builds the game with 500 soldiers a side, presses Fight and runs until the armies have met.
Fight StartFight() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::ResetQuit();
    Engine::Random::InitState(7);
    Engine::DesktopOptions options;
    options.softwareRenderer = true;
    options.offscreenWithoutDisplay = true;
    Fight fight;
    fight.host = std::make_unique<Engine::DesktopHost>(options);
    if (!fight.host->Ok())
        return fight;
    ArmyBattle::GameSceneOptions sceneOptions;
    sceneOptions.configDir = ARMYBATTLE_ASSETS_DIR;
    sceneOptions.tuning = ArmyBattle::LoadGameTuning(sceneOptions.configDir / ArmyBattle::GAME_TUNING_FILE);
    sceneOptions.tuning->values.StartNumberAlly = kPerSide;
    sceneOptions.tuning->values.StartNumberEnemy = kPerSide;
    sceneOptions.persistPlayerData = false;
    fight.host->LoadScene([&] { fight.scene = ArmyBattle::BuildGameScene(sceneOptions); });
    const double step = 1.0 / 60;
    for (int i = 0; i < 30; ++i)
        fight.host->Frame(step);
    fight.host->Tap(fight.scene.gameController->buttonFight->ScreenCenter());
    // A second of preparation, then the armies run at each other and clash.
    for (int i = 0; i < 60 * 4; ++i)
        fight.host->Frame(step);
    return fight;
}

void Report(benchmark::State& state, std::vector<double>& milliseconds, std::size_t units) {
    if (milliseconds.empty())
        return;
    std::sort(milliseconds.begin(), milliseconds.end());
    auto at = [&](double share) {
        return milliseconds[std::min(milliseconds.size() - 1,
                                     static_cast<std::size_t>(share * milliseconds.size()))];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["units"] = static_cast<double>(units);
}

void BM_DrawFight(benchmark::State& state) {
    Fight fight = StartFight();
    if (!fight.host->Ok()) {
        state.SkipWithError(fight.host->Error().c_str());
        return;
    }
    std::vector<double> milliseconds;
    int frame = 0;
    for (auto _ : state) {
        // The battle moves on between measured draws, untimed, so every draw shows a new moment.
        state.PauseTiming();
        if (++frame % 4 == 0)
            fight.host->Frame(1.0 / 60);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        fight.host->Redraw();
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Report(state, milliseconds, fight.host->LastDrawList().units.size());
}
BENCHMARK(BM_DrawFight)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_WholeFrameOfFight(benchmark::State& state) {
    Fight fight = StartFight();
    if (!fight.host->Ok()) {
        state.SkipWithError(fight.host->Error().c_str());
        return;
    }
    std::vector<double> milliseconds;
    // Frames start 1/60 s apart, as a display's do: the audio device then takes each frame's sound as
    // it comes, where frames run back to back would wait for it (a game ahead of its sound waits).
    constexpr auto kSlot = std::chrono::microseconds(16667);
    auto slot = std::chrono::steady_clock::now();
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_until(slot);
        slot = std::max(slot + kSlot, std::chrono::steady_clock::now());
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        fight.host->Frame(1.0 / 60);
        milliseconds.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Report(state, milliseconds, fight.host->LastDrawList().units.size());
    state.counters["sound"] = Engine::Audio::Output() != nullptr ? 1 : 0;
}
BENCHMARK(BM_WholeFrameOfFight)->Unit(benchmark::kMillisecond)->Iterations(300);

// The page's fight natively, for bench/web/page_bench.py: level 1 of the shipped tuning with seed 3 in
// a window of the page's canvas on a phone (390 x 844 CSS pixels at 2 pixels each), Buy, FIGHT, and
// every frame until the result, as the browser benchmark plays it.
void BM_PageFightNatively(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine::Log::SetConsoleEnabled(false);
    std::vector<double> milliseconds;
    std::size_t units = 0;
    for (auto _ : state) {
        Engine::Application::ResetQuit();
        Engine::Random::InitState(3);
        Engine::DesktopOptions options;
        options.width = 780;
        options.height = 1688;
        options.softwareRenderer = true;
        options.offscreenWithoutDisplay = true;
        Engine::DesktopHost host(options);
        if (!host.Ok()) {
            state.SkipWithError(host.Error().c_str());
            return;
        }
        ArmyBattle::GameSceneOptions sceneOptions;
        sceneOptions.configDir = ARMYBATTLE_ASSETS_DIR;
        sceneOptions.tuning =
            ArmyBattle::LoadGameTuning(sceneOptions.configDir / ArmyBattle::GAME_TUNING_FILE);
        sceneOptions.persistPlayerData = false;
        ArmyBattle::GameScene scene;
        host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(sceneOptions); });
        ArmyBattle::GameController& game = *scene.gameController;
        for (int i = 0; i < 30; ++i)
            host.Frame(1.0 / 60);
        host.Tap(game.buttonBuy->ScreenCenter());
        host.Tap(game.buttonFight->ScreenCenter());
        for (int i = 0; i < 60 * 120 && game.currentGameState != ArmyBattle::GameState::GameOver; ++i) {
            const auto start = std::chrono::steady_clock::now();
            host.Frame(1.0 / 60);
            milliseconds.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            units = std::max(units, host.LastDrawList().units.size());
        }
        state.counters["frames"] = static_cast<double>(milliseconds.size());
    }
    Report(state, milliseconds, units);
}
BENCHMARK(BM_PageFightNatively)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
