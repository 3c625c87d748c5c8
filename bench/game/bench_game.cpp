// Battle speed: one frame of a 500-against-500 fight (game logic, units, navigation, contacts), a
// whole level-30 fight of the game scene against real time, and the set-up of a level with n units a
// side, which must grow linearly with n.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/Level30Fight.h"
#include "frame/Pool.h"
#include "game/CharacterMelee.h"
#include "game/GameController.h"
#include "game/GameScene.h"
#include "game/StrengthBar.h"
#include "persistence/PlayerSecret.h"
#include "platform/core/Application.h"
#include "platform/core/Camera.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Transform.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/world/NavMeshSurface.h"
#include "services/ServiceData.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Two armies of `perSide` units in grids a unit apart, 12 units between their fronts, released.
struct MassBattle {
    std::optional<Engine::HeadlessHost> host;
    ArmyBattle::GameController* lists = nullptr;

    explicit MassBattle(int perSide) {
        Engine::Random::InitState(42);
        host.emplace();
        Engine::Template unit = ArmyBattle::MakeUnitTemplate();
        host->LoadScene([&] {
            Engine::CreateObject("Ground").AddComponent<Engine::NavMeshGround>().size = {80, 80};
            Engine::GameObject& camera = Engine::CreateObject("Main Camera");
            camera.SetTag("MainCamera");  // as the game scene does: Camera::Main finds it in its cache
            camera.GetTransform().SetPosition({0, 40, -30});
            camera.GetTransform().SetEulerAngles({55, 0, 0});
            camera.AddComponent<Engine::Camera>().SetOrthographicSize(25);
            Engine::GameObject& holder = Engine::CreateObject("GameController");
            holder.SetActive(false);
            lists = &holder.AddComponent<ArmyBattle::GameController>();
        });
        const int columns = 25;
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < perSide; ++i) {
                Engine::GameObject& copy = unit.Instantiate();
                float x = static_cast<float>(i % columns) - columns * 0.5f;
                float row = static_cast<float>(i / columns);
                copy.GetTransform().SetPosition({x, 0, side == 0 ? -6 - row : 6 + row});
                auto* soldier = copy.GetComponent<ArmyBattle::CharacterMelee>();
                soldier->isEnemy = side == 1;
                soldier->SetIsBigUnit(i >= 10 && i % 10 == 0);
                soldier->gameController = lists;
                (side == 0 ? lists->listAlly : lists->listEnemy).emplace_back(soldier);
                lists->listUnit.emplace_back(soldier);
            }
        }
        host->Frame();
        for (const auto& soldier : lists->listUnit)
            soldier->StartFight(0.3f, 0.01f);  // light damage: the armies stay whole while measured
    }
};

void BM_MassBattleFrame(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    MassBattle battle(500);
    battle.host->RunFrames(150);  // 2.5 s: the fronts have met and the crowds press into each other
    std::vector<double> frames;
    for (auto _ : state) {
        auto start = Clock::now();
        battle.host->Frame();
        double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    std::nth_element(frames.begin(), frames.begin() + frames.size() / 2, frames.end());
    state.counters["median_ms"] = frames[frames.size() / 2] * 1e3;
    std::size_t touching = 0;
    for (const auto& soldier : battle.lists->listUnit)
        touching += soldier->listCloseEnemy.empty() ? 0 : 1;
    state.counters["units_in_contact"] = static_cast<double>(touching);
    state.counters["alive"] =
        static_cast<double>(battle.lists->listAlly.size() + battle.lists->listEnemy.size());
}
BENCHMARK(BM_MassBattleFrame)->UseManualTime()->Iterations(600)->Unit(benchmark::kMillisecond);

// The game scene at displayed level 30 with an army a player reaches by then, from the fight button to
// game over.
/// A fresh folder under the system's temporary folder; empty when none could be made.
std::filesystem::path TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "armybattle-bench-XXXXXX").string();
    return mkdtemp(pattern.data()) ? std::filesystem::path(pattern) : std::filesystem::path();
}

// Argument 0: the store in memory and no player-data controller (the fight alone); 1: a real store
// file and the player-data controller, as a player runs it (the game over's checkpoint included).
void BM_Level30Fight(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::SetRole(Engine::Role::DevelopmentHost);
    const bool onDisk = state.range(0) == 1;
    const std::filesystem::path dir = onDisk ? TemporaryFolder() : std::filesystem::path();
    if (onDisk && (dir.empty() || !Engine::PlayerPrefs::Open(dir).ok)) {
        state.SkipWithError("cannot open a store");
        return;
    }
    if (!onDisk)
        Engine::PlayerPrefs::UseInMemory();
    ArmyBattle::GameTuning tuning =
        ArmyBattle::LoadGameTuning(std::string(ARMYBATTLE_ASSETS_DIR) + "/" + ArmyBattle::GAME_TUNING_FILE);
    double simulated = 0, wall = 0;
    int fights = 0, enemies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<Engine::HeadlessHost> host;
        const ArmyBattle::GameScene scene = BenchSupport::SetUpLevel30(host, tuning, 48, 7 + fights, onDisk);
        ArmyBattle::GameController& game = *scene.gameController;
        if (onDisk) {
            // The player-data controller replaced the record with the stored one: set the level again.
            *game.playerSecret = BenchSupport::Level30Record(48);
            game.InitLevel(game.playerSecret->level);
            host->Frame();
        }
        enemies = static_cast<int>(game.listEnemy.size());
        state.ResumeTiming();

        auto start = Clock::now();
        game.OnClickFight();
        int frames = 0;
        while (game.currentGameState != ArmyBattle::GameState::GameOver && frames < 60 * 600) {
            host->Frame();
            ++frames;
        }
        wall += std::chrono::duration<double>(Clock::now() - start).count();
        simulated += frames / 60.0;
        ++fights;

        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["times_real_time"] = simulated / wall;
    state.counters["fight_seconds"] = simulated / fights;
    state.counters["enemies"] = enemies;
    if (onDisk) {
        Engine::PlayerPrefs::UseInMemory();
        std::filesystem::remove_all(dir);
    }
}
BENCHMARK(BM_Level30Fight)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

// One checkpoint as the game makes it at a game over: the encrypted record and the pending purse
// written, then one commit of the store file. Target: median ≤ 5 ms on a phone-class disk.
void BM_Checkpoint(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::SetRole(Engine::Role::DevelopmentHost);
    const std::filesystem::path dir = TemporaryFolder();
    if (dir.empty() || !Engine::PlayerPrefs::Open(dir).ok) {
        state.SkipWithError("cannot open a store");
        return;
    }
    Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
    Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
    {
        Engine::HeadlessHost host;
        ArmyBattle::GameScene scene;
        host.LoadScene([&] {
            scene = ArmyBattle::BuildGameScene(
                {.tuning = ArmyBattle::LoadGameTuning(std::string(ARMYBATTLE_ASSETS_DIR) + "/" +
                                                      ArmyBattle::GAME_TUNING_FILE),
                 .servicesConfig = Qarn::ServicesConfig{}});
        });
        host.Frame();
        ArmyBattle::GameController& game = *scene.gameController;
        std::vector<double> saves;
        for (auto _ : state) {
            game.playerSecret->money += 1;  // a changed record, as every game over has
            game.currentLevelMoney = static_cast<std::int32_t>(saves.size());
            auto start = Clock::now();
            game.GameOver(saves.size() % 2 == 0);
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            state.SetIterationTime(seconds);
            saves.push_back(seconds);
        }
        std::sort(saves.begin(), saves.end());
        state.counters["median_ms"] = saves[saves.size() / 2] * 1e3;
        state.counters["p99_ms"] = saves[saves.size() * 99 / 100] * 1e3;
    }
    Engine::PlayerPrefs::UseInMemory();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Checkpoint)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

// InitLevel with `n` soldiers against `n` enemies in the game scene. The frame that follows (the old
// units go at its end, the new crowd takes its first step) is outside the timing. Below about 500 a
// side everything stays in the cache, so the sizes compared are 500 and 2,000.
void BM_LevelSetUp(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::SetRole(Engine::Role::DevelopmentHost);
    Engine::PlayerPrefs::UseInMemory();
    const auto n = static_cast<std::int32_t>(state.range(0));
    ArmyBattle::GameTuning tuning =
        ArmyBattle::LoadGameTuning(std::string(ARMYBATTLE_ASSETS_DIR) + "/" + ArmyBattle::GAME_TUNING_FILE);
    tuning.values.StartNumberEnemy = n;
    tuning.values.EnemyEachLevel = 0;
    Qarn::PlayerSecret record;
    record.currentUnitCount = n;
    Qarn::Pool::Set<Qarn::PlayerSecret>(record);
    Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
    Engine::HeadlessHost host;
    ArmyBattle::GameScene scene;
    host.LoadScene([&] {
        scene = ArmyBattle::BuildGameScene(
            {.tuning = tuning, .servicesConfig = Qarn::ServicesConfig{}, .persistPlayerData = false});
    });
    host.Frame();
    ArmyBattle::GameController& game = *scene.gameController;
    std::vector<double> seconds;
    for (auto _ : state) {
        auto start = Clock::now();
        game.InitLevel(0);
        seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        state.PauseTiming();
        host.Frame();
        state.ResumeTiming();
    }
    // The median set-up: on a shared machine a few set-ups that wait for the system would move a mean.
    std::sort(seconds.begin(), seconds.end());
    state.counters["us_per_unit"] = seconds[seconds.size() / 2] * 1e6 / (2.0 * n);
}
BENCHMARK(BM_LevelSetUp)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
