// armybattle: chooses the host and the role from the command line, prepares the data directory, the
// log, the culture and the preference store, loads the configuration assets, and runs the game scene
// until it leaves through the quit path. Exit codes: app/ExitCodes.h.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <system_error>

#include "app/CommandLine.h"
#include "app/ExitCodes.h"
#include "game/GameController.h"
#include "game/GameIdentity.h"
#include "game/GameScene.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Settings.h"
#include "platform/data/Culture.h"
#include "platform/data/PlayerPrefs.h"
#include "services/AnalyticABTestModule.h"
#include "services/ServicesConfig.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebHost.h"
#else
#include "app/HeadlessBot.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/headless/HeadlessHost.h"
#endif

static_assert(Qarn::AnalyticABTestModule::AB_TEST_CONFIG_EXIT_CODE == App::kExitBadInput,
              "a faulty A/B test is a bad configuration asset");

namespace {

// SIGINT, SIGTERM and SIGHUP (the terminal closed) all leave through the quit path, which saves.
void RequestQuit(int) {
    Engine::Application::Quit(0);
}

bool PrepareDataDir(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "Cannot create the data directory %s: %s\n", dir.c_str(),
                     error.message().c_str());
        return false;
    }
    Engine::Application::SetDataPath(dir);
    if (!Engine::Log::OpenFile(dir / "armybattle.log"))
        Engine::Log::Warning("Cannot open the log file in " + dir.string());
    return true;
}

// The assets next to an installed program, else the source tree's.
std::filesystem::path FindConfigDir(const std::filesystem::path& requested, const char* argv0) {
    if (!requested.empty())
        return requested;
    std::error_code error;
    auto self = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        self = std::filesystem::absolute(argv0);
    auto besideProgram = self.parent_path() / "assets";
    if (std::filesystem::exists(besideProgram / Qarn::SERVICES_CONFIG_FILE))
        return besideProgram;
    return ARMYBATTLE_ASSETS_DIR;
}

// Reads both configuration assets; a file that does not parse or lacks a member stops start-up here.
std::optional<ArmyBattle::GameSceneOptions> LoadSceneOptions(const std::filesystem::path& configDir) {
    ArmyBattle::GameSceneOptions options;
    options.configDir = configDir;
    try {
        options.servicesConfig = Qarn::LoadServicesConfig(configDir / Qarn::SERVICES_CONFIG_FILE);
        options.tuning = ArmyBattle::LoadGameTuning(configDir / ArmyBattle::GAME_TUNING_FILE);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Cannot start: %s\n", error.what());
        return std::nullopt;
    }
    return options;
}

#ifndef __EMSCRIPTEN__
int RunHeadless(const App::CommandLineOptions& options, const ArmyBattle::GameSceneOptions& sceneOptions) {
    Engine::HeadlessHost host;
    ArmyBattle::GameScene scene;
    host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(sceneOptions); });
    if (options.bot)
        return ArmyBattle::RunHeadlessBot(host, scene, options.levels);
    int ran = ArmyBattle::RunHeadlessFrames(host, options.frames.value_or(600));
    std::printf("Ran %d frames headless.\n", ran);
    return Engine::Application::ExitCode();
}

constexpr const char* kHeadlessHint = "Run headless instead:\n  armybattle --headless --bot --levels 3\n";

// The window. With --bot the bot plays --levels levels in it (offscreen when there is no display, as
// fast as the sound device takes the sound; in real time on a display). With --screenshot the run steps at
// the target frame rate without waiting, writes the PNG after --frames frames, else one second after game
// over (or after a minute of play at most), and leaves through the quit path; with no display it draws
// offscreen.
int RunDesktop(const App::CommandLineOptions& options, const ArmyBattle::GameSceneOptions& sceneOptions) {
    const bool screenshot = !options.screenshot.empty();
    const bool display = Engine::DesktopHost::HasDisplay();
    if (!screenshot && !options.bot && !display) {
        std::fprintf(stderr, "There is no display to open the window on. %s", kHeadlessHint);
        return App::kExitNoDisplay;
    }
    Engine::DesktopHost host({.offscreenWithoutDisplay = screenshot || options.bot});
    if (!host.Ok()) {
        std::fprintf(stderr, "%s\n%s", host.Error().c_str(), kHeadlessHint);
        return App::kExitNoDisplay;
    }
    ArmyBattle::GameScene scene;
    host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(sceneOptions); });
    if (options.bot)
        return ArmyBattle::RunWindowBot(host, scene, options.levels, display);
    Engine::DesktopRunOptions run;
    if (screenshot) {
        constexpr int kGameOverDelayFrames = 60;
        constexpr int kFrameLimit = 3600;
        run.fixedStep = true;
        run.screenshotPath = options.screenshot;
        run.screenshotWhen = [&scene, after = options.frames.value_or(0),
                              gameOverAt = -1](int frames) mutable {
            if (after > 0)
                return frames >= after;
            if (gameOverAt < 0 && scene.gameController &&
                scene.gameController->currentGameState == ArmyBattle::GameState::GameOver)
                gameOverAt = frames;
            return (gameOverAt >= 0 && frames >= gameOverAt + kGameOverDelayFrames) || frames >= kFrameLimit;
        };
    } else if (options.frames) {
        run.maxFrames = *options.frames;
    }
    host.Run(run);
    // A person who closes the window is told when the quit path could not save; an automated
    // screenshot run is not held up (stderr says it all the same).
    if (!screenshot && Engine::Application::ExitCode() == 0 &&
        !Engine::PlayerPrefs::Store().LastSaveError().empty())
        host.ShowNotice(
            "Progress could not be saved",
            "The saved game: " + Engine::PlayerPrefs::Store().LastSaveError() +
                "\nFree some disk space or close the program\nholding the file before playing again."
                "\n\nClick or press a key to close.");
    return Engine::Application::ExitCode();
}
#else
// The page: the browser drives the frames after main has returned, so the host and the scene outlive
// it; the quit path (the page going away) closes the store and the log.
int RunWeb(const App::CommandLineOptions& options, const ArmyBattle::GameSceneOptions& sceneOptions) {
    static Engine::WebHost host({.storeDir = options.dataDir});
    if (!host.Ok()) {
        std::fprintf(stderr, "%s\n", host.Error().c_str());
        return App::kExitNoDisplay;
    }
    static ArmyBattle::GameScene scene;
    host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(sceneOptions); });
    host.Start([] {
        if (Engine::Application::ExitCode() != 0)
            Engine::PlayerPrefs::CloseWithoutSaving();
        else
            Engine::PlayerPrefs::Close();
        Engine::Log::CloseFile();
    });
    return App::kExitOk;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    ArmyBattle::UseGameIdentity();  // before any setting is read or any file is made
    int exitCode = 0;
    auto options = App::ParseCommandLine(argc, argv, exitCode);
    if (!options)
        return exitCode;
#ifndef __EMSCRIPTEN__
    // The balance modes run headless fights of their own: no data directory, no saved game.
    if (options->balance.mode != App::BalanceCommandLine::Mode::None)
        return App::RunBalanceCommand(options->balance, FindConfigDir(options->balance.configDir, argv[0]));
#endif

    // First of all, so that a stop signal at any moment of start-up takes the quit path: the run then
    // ends at its first frame, saving, or, when start-up stops before there is a store, exits as it would.
    std::signal(SIGINT, RequestQuit);
    std::signal(SIGTERM, RequestQuit);
    std::signal(SIGHUP, RequestQuit);

    for (const auto& [name, value] : options->settings)
        Engine::Settings::Set(name, value);
    Engine::Application::SetRole(options->devHost ? Engine::Role::DevelopmentHost : Engine::Role::Device);
    // The bus sets the same filter when it wakes; until then a device's start-up stays as quiet.
    if (!options->devHost)
        Engine::Log::SetFilter(Engine::LogType::Warning);
    Engine::Application::SetPlatform(options->platform == "ios" ? Engine::RuntimePlatform::IPhonePlayer
                                                                : Engine::RuntimePlatform::Android);
    if (options->seed)
        Engine::Random::InitState(*options->seed);
    if (!options->culture.empty() && !Engine::Culture::Find(options->culture)) {
        std::fprintf(stderr, "Unknown culture '%s'\n", options->culture.c_str());
        return App::kExitBadInput;
    }
    Engine::Culture::InitFromEnvironment(options->culture);
    if (!PrepareDataDir(options->dataDir))
        return App::kExitFailure;

    auto sceneOptions = LoadSceneOptions(FindConfigDir(options->configDir, argv[0]));
    if (!sceneOptions)
        return App::kExitBadInput;

    constexpr long long kMaxBusyTimeoutMs = 60'000;
    long long busyTimeout = Engine::Settings::GetInt("prefs.busy_timeout_ms",
                                                     Engine::PreferenceStore::kDefaultBusyTimeout.count());
    if (busyTimeout < 0 || busyTimeout > kMaxBusyTimeoutMs) {
        std::fprintf(stderr, "prefs.busy_timeout_ms must be from 0 to %lld\n", kMaxBusyTimeoutMs);
        return App::kExitBadInput;
    }
    Engine::PlayerPrefs::Store().SetBusyTimeout(std::chrono::milliseconds(busyTimeout));
#ifdef __EMSCRIPTEN__
    // Tabs share no file locks: the page claimed the saved game (or learnt that another tab has it).
    if (auto refusal = Engine::WebHost::StoreRefusal(options->dataDir); !refusal.empty()) {
        std::fprintf(stderr, "Cannot open the saved game: %s\n", refusal.c_str());
        return App::kExitStoreUnavailable;
    }
#endif
    auto store = Engine::PlayerPrefs::Open(options->dataDir);
    if (!store) {
        std::fprintf(stderr, "Cannot open the saved game: %s\n", store.error.c_str());
        return App::kExitStoreUnavailable;
    }
#ifdef __EMSCRIPTEN__
    // The log has the details (once, at this open); a page's player sees no log.
    if (!store.restoredFrom.empty())
        Engine::WebHost::ShowNotice("Your saved game was damaged and has been restored.");
    else if (!store.movedAside.empty())
        Engine::WebHost::ShowNotice(
            "Your saved game was damaged and could not be restored: a new game starts.");
#endif

#ifdef __EMSCRIPTEN__
    // The frames run after main returns; the store stays open until the page goes away.
    return RunWeb(*options, *sceneOptions);
#else
    int result = 0;
    if (options->headless) {
        result = RunHeadless(*options, *sceneOptions);
    } else {
        result = RunDesktop(*options, *sceneOptions);
    }
    // An app that stops on an error leaves what was stored as it was.
    if (Engine::Application::ExitCode() != 0) {
        Engine::PlayerPrefs::CloseWithoutSaving();
    } else if (!Engine::PlayerPrefs::Save(Engine::PreferenceStore::SaveTiming::Now)) {
        std::fprintf(
            stderr,
            "Progress could not be saved to %s: %s. The progress of this run is lost; free some disk "
            "space, make the folder writable or close the program holding the file before playing "
            "again.\n",
            Engine::PlayerPrefs::Store().FilePath().c_str(),
            Engine::PlayerPrefs::Store().LastSaveError().c_str());
        Engine::PlayerPrefs::CloseWithoutSaving();
        if (result == 0)
            result = App::kExitNotSaved;
    } else {
        Engine::PlayerPrefs::Close();
    }
    Engine::Log::CloseFile();
    return result != 0 ? result : Engine::Application::ExitCode();
#endif
}
