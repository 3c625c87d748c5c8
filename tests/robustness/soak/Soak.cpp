// The soak: the headless bot plays many levels of the real game scene on one data directory, through
// the same set-up as the armybattle program (culture, preference store, configuration assets), then
// quits through the saving path and reopens the store.
//
//   robustness_soak [--levels N] [--seed S] [--data-dir DIR] [--report-every K] [--shipped-tuning 1]
//
// The shipped tuning adds an enemy for every won level, so thousands of levels would mean fights of
// thousands of units; by default the soak keeps the shipped tuning but fixes the enemy army at its
// first level's size and pays one coin a kill, so the armies stay small and the purse, the buying and
// the coins still move every level.
//
// Passes (exit 0) when resident memory at the end is within 10 % of what it was after the first
// level, nothing was logged at error or exception level, and the stored record holds the coins of the
// bot's last level and one level more for every win it reported.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/HeadlessBot.h"
#include "game/GameController.h"
#include "game/GameScene.h"
#include "game/GameTuning.h"
#include "persistence/JsonSerializerModule.h"
#include "persistence/PlayerSecret.h"
#include "persistence/SecurePrefsModule.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/data/Culture.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"

namespace {

namespace fs = std::filesystem;

/// Resident set size of this process in kibibytes.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

std::uint64_t Errors() {
    return Engine::Log::Count(Engine::LogType::Error) + Engine::Log::Count(Engine::LogType::Exception) +
           Engine::Log::Count(Engine::LogType::Assert);
}

}  // namespace

int main(int argc, char** argv) {
    int levels = 5000, reportEvery = 500;
    bool shippedTuning = false;
    unsigned seed = 7;
    fs::path dataDir;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--levels")
            levels = std::atoi(argv[i + 1]);
        else if (name == "--seed")
            seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
        else if (name == "--data-dir")
            dataDir = argv[i + 1];
        else if (name == "--report-every")
            reportEvery = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "unknown option %s\n", name.c_str());
            return 2;
        }
    }
    const bool ownDir = dataDir.empty();
    if (ownDir)
        dataDir = fs::temp_directory_path() / ("armybattle-soak-" + std::to_string(::getpid()));
    fs::remove_all(dataDir);
    fs::create_directories(dataDir);

    Engine::Log::SetConsoleEnabled(false);
    Engine::Random::InitState(seed);
    Engine::Culture::InitFromEnvironment("");
    Engine::Application::SetDataPath(dataDir);
    Engine::Log::OpenFile(dataDir / "armybattle.log");
    if (!Engine::PlayerPrefs::Open(dataDir)) {
        std::fprintf(stderr, "soak: cannot open the store in %s\n", dataDir.c_str());
        return 1;
    }

    int wins = 0, played = 0, lastCoins = 0, startLevel = 0;
    long residentAfterFirst = 0, residentPeak = 0;
    bool accountOk = true;
    {
        Engine::HeadlessHost host;
        ArmyBattle::GameScene scene;
        ArmyBattle::GameSceneOptions options;
        options.configDir = ROBUSTNESS_ASSETS_DIR;
        if (!shippedTuning) {
            options.tuning = ArmyBattle::LoadGameTuning(options.configDir / ArmyBattle::GAME_TUNING_FILE);
            options.tuning->values.EnemyEachLevel = 0;
            options.tuning->values.KillGold = 1;
        }
        host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(options); });
        startLevel = scene.gameController->playerSecret->level;
        ArmyBattle::HeadlessBot bot(host, scene);
        for (; played < levels; ++played) {
            std::optional<ArmyBattle::BotLevelReport> report = bot.PlayLevel();
            if (!report) {
                std::fprintf(stderr, "soak: the bot got stuck on level %d\n", played + 1);
                accountOk = false;
                break;
            }
            if (report->level != startLevel + wins + 1) {
                std::fprintf(stderr, "soak: level %d fought where the bot's wins say %d\n", report->level,
                             startLevel + wins + 1);
                accountOk = false;
            }
            wins += report->win ? 1 : 0;
            lastCoins = report->coins;
            const long resident = ResidentKiB();
            residentPeak = std::max(residentPeak, resident);
            if (played == 0)
                residentAfterFirst = resident;
            if (reportEvery > 0 && (played + 1) % reportEvery == 0)
                std::printf("soak: %d levels, %d wins, coins %d, resident %ld KiB\n", played + 1, wins,
                            lastCoins, resident);
        }
        host.Quit();
    }
    const long residentAtEnd = ResidentKiB();
    Engine::PlayerPrefs::Close();

    // The record as the next start of the game will find it.
    std::optional<Qarn::PlayerSecret> stored;
    if (Engine::PlayerPrefs::Open(dataDir)) {
        Qarn::JsonSerializerModule json;
        Qarn::SecurePrefsModule secure(json);
        try {
            stored = secure.GetObject<Qarn::PlayerSecret>("PlayerData", Qarn::PlayerSecret{});
        } catch (const std::exception&) {
        }
        Engine::PlayerPrefs::CloseWithoutSaving();
    }
    Engine::Log::CloseFile();

    const double growth = residentAfterFirst > 0
                              ? static_cast<double>(residentAtEnd - residentAfterFirst) / residentAfterFirst
                              : 1.0;
    const bool memoryOk = growth <= 0.10;
    const std::uint64_t errors = Errors();
    const bool recordOk = stored && stored->money == lastCoins && stored->level == startLevel + wins;
    std::printf(
        "soak: %d levels played, %d wins; resident %ld KiB after the first level, %ld KiB at the end "
        "(%+.1f %%, peak %ld KiB); %llu error logs; stored record level %d coins %d, bot's account level %d "
        "coins %d\n",
        played, wins, residentAfterFirst, residentAtEnd, growth * 100, residentPeak,
        static_cast<unsigned long long>(errors), stored ? stored->level : -1, stored ? stored->money : -1,
        startLevel + wins, lastCoins);
    const bool ok = played == levels && accountOk && memoryOk && errors == 0 && recordOk;
    if (ok && ownDir)
        fs::remove_all(dataDir);
    else if (!ok)
        std::printf("soak: FAILED; the data directory is kept in %s\n", dataDir.c_str());
    return ok ? 0 : 1;
}
