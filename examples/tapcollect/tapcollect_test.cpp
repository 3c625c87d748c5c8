// Tap Collect's headless test, on a real store in a fresh directory: a round played through the screen
// is kept and read back by the next run, a record that reads is played on (a negative count as none)
// and one that does not is kept aside, the bonus comes through the ad mock, the game's events reach the
// analytics mock, and the cheat page changes the game.

#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "TapGame.h"
#include "devtools/CheatCode.h"
#include "devtools/ModuleController.h"
#include "frame/Pool.h"
#include "persistence/JsonSerializerModule.h"
#include "persistence/SecurePrefsModule.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/world/Button.h"
#include "services/ServicesController.h"
#include "services/analytics/AnalyticEventMock.h"

namespace {

int g_Failures = 0;

void Check(bool condition, const std::string& what) {
    if (!condition) {
        ++g_Failures;
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
    }
}

namespace fs = std::filesystem;

// One run of the game on the store in `dir`: opens it, builds the scene, runs `play`, quits and closes.
void Run(const fs::path& dir, const std::function<void(Engine::HeadlessHost&, TapCollect::TapScene&)>& play) {
    Engine::Application::SetDataPath(dir);
    Qarn::Pool::Set<TapCollect::TapRecord>(TapCollect::TapRecord{});
    if (!Engine::PlayerPrefs::Open(dir)) {
        Check(false, "the store opens");
        return;
    }
    Qarn::ServicesConfig config;
    config.IsEditorAdsLoaded = true;
    {
        Engine::HeadlessHost host;
        TapCollect::TapScene scene;
        host.LoadScene([&] { scene = TapCollect::BuildTapScene(config); });
        host.Frame();
        play(host, scene);
        host.Quit();
    }
    Engine::PlayerPrefs::Close();
}

const Qarn::AnalyticEventMock* AnalyticsMock(Qarn::ServicesController& services) {
    for (const auto& backend : services.Analytics())
        if (auto* mock = dynamic_cast<const Qarn::AnalyticEventMock*>(backend.get()))
            return mock;
    return nullptr;
}

int Pushed(Qarn::ServicesController& services, const std::string& name) {
    const Qarn::AnalyticEventMock* mock = AnalyticsMock(services);
    int count = 0;
    if (mock)
        for (const auto& event : mock->Pushed())
            count += event.eventName == name;
    return count;
}

}  // namespace

int main() {
    TapCollect::RegisterGame();
    Engine::Log::SetConsoleEnabled(false);
    const fs::path dir = fs::temp_directory_path() / ("tapcollect-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    // A round of three taps and the bonus: the ad mock shows the rewarded ad, the events reach the
    // analytics mock, and "Done" keeps the round as the best one.
    Run(dir, [](Engine::HeadlessHost& host, TapCollect::TapScene& scene) {
        Check(AnalyticsMock(*scene.services) != nullptr, "the analytics mock is bound");
        Check(scene.services->Ads() && scene.services->Ads()->GetInfo(Qarn::AdsEnum::REWARD) == "AdsMock",
              "the ad mock is bound");
        for (int i = 0; i < 3; ++i)
            host.Tap(scene.game->buttonCoin->ScreenCenter());
        Check(scene.game->Coins() == 3, "three taps collect three coins");
        Check(Pushed(*scene.services, "collect_coin") == 3, "every tap reaches the analytics mock");
        host.Tap(scene.game->buttonBonus->ScreenCenter());
        Check(scene.game->Coins() == 3 + TapCollect::kBonusCoins, "the rewarded ad adds the bonus");
        Check(Pushed(*scene.services, "show_reward_ad") == 1, "the ad was shown through the mock");
        Check(Pushed(*scene.services, "bonus_granted") == 1, "the bonus reaches the analytics mock");
        host.Tap(scene.game->buttonDone->ScreenCenter());
        Check(Pushed(*scene.services, "round_end") == 1, "the round's end reaches the analytics mock");
        Check(Qarn::Pool::Get<TapCollect::TapRecord>()->best == 13, "the round is the best one");
    });

    // The next run reads the record back; a worse round leaves the best alone.
    Run(dir, [](Engine::HeadlessHost& host, TapCollect::TapScene& scene) {
        auto record = Qarn::Pool::Get<TapCollect::TapRecord>();
        Check(record->best == 13 && record->rounds == 1, "the record is restored in the next run");
        Check(scene.game->textBest->text == "Best: 13", "the screen shows the stored best");
        host.Tap(scene.game->buttonCoin->ScreenCenter());
        host.Tap(scene.game->buttonDone->ScreenCenter());
        Check(record->best == 13 && record->rounds == 2, "a worse round keeps the best");
    });

    // The cheat page: its entries are in the panel and change the game.
    Run(dir, [](Engine::HeadlessHost&, TapCollect::TapScene& scene) {
        QarnModules::CheatCode* panel = QarnModules::ModuleController::cheatCode.Get();
        Check(panel != nullptr, "the cheat panel is published");
        if (!panel)
            return;
        auto setCoins = panel->GetCheatCodeParam("Tap: set coins");
        auto reset = panel->GetCheatCodeParam("Tap: reset best");
        Check(setCoins && reset, "the game's cheat page is registered");
        if (!setCoins || !reset)
            return;
        setCoins->inputParams.at(0)->value = std::string("42");
        setCoins->action(*setCoins);
        Check(scene.game->Coins() == 42, "the cheat sets the coins");
        reset->action(*reset);
        Check(Qarn::Pool::Get<TapCollect::TapRecord>()->best == 0, "the cheat resets the best");
    });

    // A record that reads is played on, a negative count counted as none; one that does not read is kept
    // aside and the game starts from the defaults.
    auto storeRecord = [&dir](const char* text) {
        if (!Engine::PlayerPrefs::Open(dir))
            return;
        Qarn::JsonSerializerModule json;
        Qarn::SecurePrefsModule secure(json);
        secure.SetString("TapRecord", text);
        secure.Save();
        Engine::PlayerPrefs::Close();
    };
    auto keptAside = [] {
        bool kept = false;
        for (const auto& key : Engine::PlayerPrefs::Store().Keys())
            kept |= key.rfind("TapRecord.damaged.", 0) == 0;
        return kept;
    };
    storeRecord("{\"best\":-5,\"rounds\":3}");
    Run(dir, [&](Engine::HeadlessHost&, TapCollect::TapScene&) {
        auto record = Qarn::Pool::Get<TapCollect::TapRecord>();
        Check(record->best == 0 && record->rounds == 3, "a negative best counts as none, the rest is kept");
        Check(!keptAside(), "a record that reads is not kept aside");
    });
    storeRecord("{\"best\":\"many\"}");
    Run(dir, [&](Engine::HeadlessHost&, TapCollect::TapScene&) {
        auto record = Qarn::Pool::Get<TapCollect::TapRecord>();
        Check(record->best == 0 && record->rounds == 0, "a damaged record reads as the defaults");
        Check(keptAside(), "the damaged record is kept aside");
    });

    fs::remove_all(dir);
    if (g_Failures == 0)
        std::printf("tapcollect_test: every check passed\n");
    return g_Failures == 0 ? 0 : 1;
}
