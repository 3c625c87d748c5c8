// Tap Collect played headless: taps the coin N times, claims the bonus when asked, ends the round and
// prints the round and the best one. The record stays in the data directory for the next run.
//   tapcollect [--data-dir DIR] [--taps N] [--bonus]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "TapGame.h"
#include "frame/Pool.h"
#include "platform/core/Application.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/world/Button.h"

int main(int argc, char** argv) {
    constexpr int kExitDone = 0;
    constexpr int kExitBadInput = 2;
    constexpr int kExitStoreUnavailable = 4;

    TapCollect::RegisterGame();
    std::filesystem::path dataDir = Engine::Application::DataPath();
    int taps = 5;
    bool bonus = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--data-dir" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (argument == "--taps" && i + 1 < argc) {
            taps = std::atoi(argv[++i]);
        } else if (argument == "--bonus") {
            bonus = true;
        } else {
            std::fprintf(stderr, "usage: tapcollect [--data-dir DIR] [--taps N] [--bonus]\n");
            return kExitBadInput;
        }
    }
    Engine::Application::SetDataPath(dataDir);
    if (auto store = Engine::PlayerPrefs::Open(dataDir); !store) {
        std::fprintf(stderr, "Cannot open the saved game: %s\n", store.error.c_str());
        return kExitStoreUnavailable;
    }

    Qarn::ServicesConfig config;
    config.IsEditorAdsLoaded = true;  // the ad mock has an ad ready
    Engine::HeadlessHost host;
    TapCollect::TapScene scene;
    host.LoadScene([&] { scene = TapCollect::BuildTapScene(config); });
    host.Frame();
    for (int i = 0; i < taps; ++i)
        host.Tap(scene.game->buttonCoin->ScreenCenter());
    if (bonus)
        host.Tap(scene.game->buttonBonus->ScreenCenter());
    const int coins = scene.game->Coins();
    host.Tap(scene.game->buttonDone->ScreenCenter());
    std::printf("Round: %d coins, best %d\n", coins, Qarn::Pool::Get<TapCollect::TapRecord>()->best);
    std::fflush(stdout);
    host.Quit();
    Engine::PlayerPrefs::Close();
    return kExitDone;
}
