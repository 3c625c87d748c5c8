// Plays the real game scene in the desktop host (offscreen when there is no display) in the device role
// and writes the screenshots the README shows: the start screen, a fight in progress, the win screen
// with its confetti and the open cheat panel (eight corner taps, then the access code typed into its
// field; the prompt itself goes to the temporary directory). Then it closes the panel, takes Next and,
// when an interstitial comes up, writes a picture of it to the temporary directory as a check of the
// ad overlay, and one of the log viewer window. Last, a level-30 fight with the shipped tuning (23
// soldiers against 36 enemies): a picture of it, and three seconds of it as frames in the temporary directory
// for the README's animation; last, a lost level's result screen to the temporary directory. Input is
// scripted through the host, as a player would tap and type.
//
//   screenshot_tour [OUTPUT_DIR]        (default: docs/ of the source tree)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "devtools/CheatCode.h"
#include "devtools/ModuleController.h"
#include "devtools/ShowFPS.h"
#include "frame/Pool.h"
#include "game/GameController.h"
#include "game/GameScene.h"
#include "persistence/PlayerSecret.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Settings.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/gui/LogViewer.h"
#include "platform/sdk/FullScreenAdOverlay.h"
#include "platform/world/Button.h"

namespace {

constexpr double kStep = 1.0 / 60;

bool RunUntil(Engine::DesktopHost& host, const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition())
            return true;
        if (!host.Frame(kStep))
            return false;
    }
    return condition();
}

void Run(Engine::DesktopHost& host, int frames) {
    for (int i = 0; i < frames; ++i)
        host.Frame(kStep);
}

bool Shot(Engine::DesktopHost& host, const std::filesystem::path& path) {
    const bool written = host.SaveScreenshot(path);
    std::printf("%s %s\n", written ? "wrote" : "FAILED", path.c_str());
    return written;
}

// The developer modules, as the scene holds them: the holder, the panel with the log viewer, and the
// frame-time overlay switched off. A holder the scene already has wins; this one then goes again.
void AddModules() {
    Engine::GameObject& holder = Engine::CreateObject("ModuleController");
    holder.AddComponent<QarnModules::ModuleController>();
    Engine::GameObject& panel = Engine::CreateObject("CheatCode", &holder.GetTransform());
    panel.AddComponent<QarnModules::CheatCode>();
    panel.AddComponent<Engine::LogViewer>();
    Engine::GameObject& fps = Engine::CreateObject("ShowFPS", &panel.GetTransform());
    fps.AddComponent<QarnModules::ShowFPS>();
    fps.SetActive(false);
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : ARMYBATTLE_DOCS_DIR;
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::SetRole(Engine::Role::Device);
    Engine::Application::SetDataPath(std::filesystem::temp_directory_path() / "armybattle-screenshot-tour");
    std::filesystem::create_directories(Engine::Application::DataPath());
    Engine::Random::InitState(3);

    // The phone's reference size, 1080 x 1920.
    Engine::DesktopOptions options;
    options.width = 1080;
    options.height = 1920;
    options.offscreenWithoutDisplay = true;
    options.softwareRenderer = true;
    Engine::DesktopHost host(options);
    if (!host.Ok()) {
        std::fprintf(stderr, "%s\n", host.Error().c_str());
        return 1;
    }
    ArmyBattle::GameSceneOptions sceneOptions;
    sceneOptions.configDir = ARMYBATTLE_ASSETS_DIR;
    sceneOptions.tuning = ArmyBattle::LoadGameTuning(sceneOptions.configDir / ArmyBattle::GAME_TUNING_FILE);
    sceneOptions.persistPlayerData = false;
    // Level 4 with the army a player owns there (12 soldiers against 10 enemies) and coins for more.
    {
        Qarn::PlayerSecret record;
        record.level = 3;
        record.money = 300;
        record.currentUnitCount = 12;
        Qarn::Pool::Set<Qarn::PlayerSecret>(record);
    }
    ArmyBattle::GameScene scene;
    host.LoadScene([&] {
        AddModules();
        scene = ArmyBattle::BuildGameScene(sceneOptions);
    });
    ArmyBattle::GameController& game = *scene.gameController;
    using ArmyBattle::GameState;

    bool ok = true;
    Run(host, 90);
    ok &= Shot(host, out / "screenshot_start.png");

    host.Tap(game.buttonFight->ScreenCenter());
    ok &= RunUntil(
        host, [&] { return game.currentGameState == GameState::Fighting; }, 600);
    Run(host, 100);
    ok &= Shot(host, out / "screenshot_fight.png");

    ok &= RunUntil(
        host, [&] { return game.currentGameState == GameState::GameOver; }, 60 * 120);
    Run(host, 75);
    std::printf("the fight ended in a %s\n",
                game.gameOverWin && game.gameOverWin->ActiveInHierarchy() ? "win" : "loss");
    ok &= Shot(host, out / "screenshot_win.png");

    // A device opens the panel after eight taps in the corners and the access code.
    const Engine::Vector2 size = host.ScreenSize();
    for (int i = 0; i < 8; ++i)
        host.Tap({10, 10});
    Run(host, 2);
    Shot(host, std::filesystem::temp_directory_path() / "armybattle_access_code_check.png");
    // The code's field spans the middle half of the screen near its top (GUI coordinates, y down).
    const Engine::Vector2 field{size.x * 0.5f, size.y - 200};
    host.SendMouseButton(field, true);
    Run(host, 1);
    host.SendMouseButton(field, false);
    Run(host, 1);
    host.SendText(Engine::Settings::GetString(QarnModules::CheatCode::kAccessCodeSetting,
                                              QarnModules::CheatCode::kDefaultAccessCode));
    Run(host, 3);
    auto* panel = QarnModules::ModuleController::cheatCode.Get();
    const bool open = panel && panel->showCheatCodeState() == QarnModules::ShowCheatCodeState::ShowCheatCode;
    std::printf("the cheat panel is %s\n", open ? "open" : "closed");
    ok &= open && Shot(host, out / "screenshot_cheat_panel.png");

    // Closed again, the result screen takes taps; Next asks for an interstitial.
    if (panel)
        panel->SetCheatCodeState(QarnModules::ShowCheatCodeState::Hide);
    Run(host, 2);
    host.Tap(game.gameOverButonNext->ScreenCenter());
    if (RunUntil(
            host, [] { return Engine::FindObjectOfType<Engine::FullScreenAdOverlay>() != nullptr; }, 600)) {
        Run(host, 60 * 4);
        Shot(host, std::filesystem::temp_directory_path() / "armybattle_ad_check.png");
    } else {
        std::printf("no interstitial came up after Next\n");
    }
    // The log viewer window over the game, as the panel's "Show Reporter" opens it.
    if (auto* viewer = Engine::FindObjectOfType<Engine::LogViewer>(true)) {
        Engine::Log::Warning("Screenshot tour: the log viewer shows the newest messages last");
        viewer->Show();
        Run(host, 3);
        Shot(host, std::filesystem::temp_directory_path() / "armybattle_log_viewer_check.png");
        viewer->Hide();
    }
    if (auto* ad = Engine::FindObjectOfType<Engine::FullScreenAdOverlay>())
        ad->Close();

    // Level 30 with the army a player owns there: 23 soldiers against 36 enemies.
    Qarn::PlayerSecret record;
    record.level = 29;
    record.money = 0;
    record.currentUnitCount = 23;
    Qarn::Pool::Set<Qarn::PlayerSecret>(record);
    sceneOptions.tuning = ArmyBattle::LoadGameTuning(sceneOptions.configDir / ArmyBattle::GAME_TUNING_FILE);
    host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(sceneOptions); });
    ArmyBattle::GameController& late = *scene.gameController;
    Run(host, 30);
    ok &= Shot(host, std::filesystem::temp_directory_path() / "armybattle_level30_start.png");
    host.Tap(late.buttonFight->ScreenCenter());
    ok &= RunUntil(
        host, [&] { return late.currentGameState == GameState::Fighting; }, 600);
    Run(host, 60);
    const std::filesystem::path frames = std::filesystem::temp_directory_path() / "armybattle-fight-frames";
    std::filesystem::create_directories(frames);
    for (int i = 0; i < 36; ++i) {
        Run(host, 5);
        char name[32];
        std::snprintf(name, sizeof name, "frame_%03d.png", i);
        host.SaveScreenshot(frames / name);
        if (i == 12)
            ok &= Shot(host, out / "screenshot_fight_level30.png");
    }
    std::printf("wrote the fight's frames to %s\n", frames.c_str());

    // A lost level as a check of the loss's screen: one soldier at level 10.
    record.level = 9;
    record.currentUnitCount = 1;
    Qarn::Pool::Set<Qarn::PlayerSecret>(record);
    host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(sceneOptions); });
    ArmyBattle::GameController& lost = *scene.gameController;
    Run(host, 30);
    host.Tap(lost.buttonFight->ScreenCenter());
    ok &= RunUntil(
        host, [&] { return lost.currentGameState == GameState::GameOver; }, 60 * 60);
    Run(host, 60);
    ok &= Shot(host, std::filesystem::temp_directory_path() / "armybattle_lost_check.png");

    host.Quit();
    return ok ? 0 : 1;
}
