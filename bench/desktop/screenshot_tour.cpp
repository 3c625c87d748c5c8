// Plays the real game scene in the desktop host (offscreen when there is no display) and writes the
// screenshots the README shows: the start screen, a fight in progress, the win screen with its confetti
// and the open cheat panel. Input is scripted through the host's pointer, as a player would tap.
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
#include "game/GameController.h"
#include "game/GameScene.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/desktop/DesktopHost.h"
#include "platform/gui/LogViewer.h"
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
    Engine::Application::SetRole(Engine::Role::DevelopmentHost);  // three corner taps open the panel
    Engine::Random::InitState(3);

    Engine::DesktopOptions options;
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
    // A later level's armies, so that the fight fills the field.
    sceneOptions.tuning->values.StartNumberAlly = 24;
    sceneOptions.tuning->values.StartNumberEnemy = 16;
    sceneOptions.persistPlayerData = false;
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

    // Bottom-left, top-left, top-right: the development host's three taps open the panel.
    const Engine::Vector2 size = host.ScreenSize();
    for (Engine::Vector2 corner : {Engine::Vector2{10, 10}, Engine::Vector2{10, size.y - 10},
                                   Engine::Vector2{size.x - 10, size.y - 10}})
        host.Tap(corner);
    Run(host, 5);
    auto* panel = QarnModules::ModuleController::cheatCode.Get();
    const bool open = panel && panel->showCheatCodeState() != QarnModules::ShowCheatCodeState::Hide;
    std::printf("the cheat panel is %s\n", open ? "open" : "closed");
    ok &= open && Shot(host, out / "screenshot_cheat_panel.png");

    host.Quit();
    return ok ? 0 : 1;
}
