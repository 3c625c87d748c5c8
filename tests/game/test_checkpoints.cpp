// Checkpoints on a device: an app killed with SIGKILL at the worst moments of a level, on a real store,
// loses at most the fight in progress, and every reward a rewarded ad earned is granted exactly once.
// Each run is a child process that plays on the store and kills itself; the restart reads what it left.
// Also on a real store: what a stored record that reads holds is played on, never thrown away.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "persistence/DataController.h"
#include "persistence/SecurityPrefs.h"
#include "platform/sdk/AdMediationSdk.h"
#include "platform/sdk/FullScreenAdOverlay.h"
#include "services/ServicesController.h"
#include "tests/support/GameSceneFixture.h"
#include "tests/support/TempDir.h"

namespace GameTest {
namespace {

namespace fs = std::filesystem;

// One soldier wins level 1 against one enemy in every run; each kill pays 25 coins.
ArmyBattle::GameTuning SureWin() {
    ArmyBattle::GameTuning tuning = TestTuning();
    tuning.values.StartGold = 100;
    tuning.values.KillGold = 25;
    tuning.values.StartNumberAlly = 10;
    tuning.values.StartNumberEnemy = 1;
    tuning.values.EnemyEachLevel = 1;
    return tuning;
}

struct Restarted {
    Qarn::PlayerSecret record;
    int allies = 0;
    ArmyBattle::PendingReward pending;
};

class CheckpointTest : public ::testing::Test {
protected:
    using Step = std::function<void(Engine::HeadlessHost&, ArmyBattle::GameController&)>;

    void TearDown() override {
        Engine::PlayerPrefs::UseInMemory();
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Application::ResetQuit();
        Engine::Log::SetFilter(Engine::LogType::Log);
    }

    static void BeginRun(const fs::path& dir) {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Application::SetDataPath(dir);
        Engine::Application::ResetQuit();
        Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
        Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
        Engine::Random::InitState(7);
        if (!Engine::PlayerPrefs::Open(dir).ok)
            throw std::runtime_error("cannot open the test store");
    }

    static ArmyBattle::GameScene Load(Engine::HeadlessHost& host, ArmyBattle::GameTuning tuning = SureWin()) {
        ArmyBattle::GameSceneOptions options;
        options.configDir = ARMYBATTLE_ASSETS_DIR;
        options.tuning = std::move(tuning);
        ArmyBattle::GameScene scene;
        host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(options); });
        host.Frame();
        return scene;
    }

    /// Plays `step` in a child process on the store, which then dies by SIGKILL.
    void PlayAndKill(const Step& step) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                BeginRun(dir);
                Engine::HeadlessHost host;
                ArmyBattle::GameScene scene = Load(host);
                step(host, *scene.gameController);
            } catch (...) {
                ::_exit(1);
            }
            ::raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run failed before its kill";
    }

    /// Starts the game on the store and reports what its first frame holds, then drops it the way a kill
    /// would: only what its own saves committed stays.
    Restarted Restart() {
        BeginRun(dir);
        Restarted found;
        {
            Engine::HeadlessHost host;
            ArmyBattle::GameScene scene = Load(host);
            found.record = *scene.gameController->playerSecret;
            found.allies = static_cast<int>(scene.gameController->listAlly.size());
            found.pending = scene.gameController->pendingReward;
        }
        Engine::PlayerPrefs::CloseWithoutSaving();
        return found;
    }

    /// Rewards the ad SDK's event file records as delivered.
    int RewardsDelivered() const {
        std::ifstream file(dir / Engine::AdMediationSdk::kSinkFileName);
        int delivered = 0;
        for (std::string line; std::getline(file, line);)
            delivered += line.find(R"("event":"reward")") != std::string::npos ? 1 : 0;
        return delivered;
    }

    testing_support::TempDir temp{"checkpoints"};
    fs::path dir = temp.Path();
};

bool RunUntil(Engine::HeadlessHost& host, const std::function<bool()>& condition) {
    return host.RunUntil(condition, 60 * 120);
}

Engine::FullScreenAdOverlay* Overlay(Engine::HeadlessHost& host) {
    auto* overlay = host.GetWorld().FindObjectOfType<Engine::FullScreenAdOverlay>();
    return overlay && !overlay->IsClosed() ? overlay : nullptr;
}

void Tap(Engine::HeadlessHost& host, const Engine::Button& button) {
    host.Tap(button.ScreenCenter());
}

void WinLevel(Engine::HeadlessHost& host, ArmyBattle::GameController& game) {
    Tap(host, *game.buttonFight);
    if (!RunUntil(host, [&] { return game.currentGameState == ArmyBattle::GameState::GameOver; }))
        throw std::runtime_error("the fight did not end");
}

/// Taps a rewarded button once its ad is loaded; with `watch`, plays the ad to its end and closes it.
void WatchRewarded(Engine::HeadlessHost& host, ArmyBattle::GameController& game, const Engine::Button& button,
                   bool watch) {
    if (!RunUntil(host, [&] { return game.servicesController->IsRewardLoaded(); }))
        throw std::runtime_error("no rewarded ad loaded");
    Tap(host, button);
    if (!RunUntil(host, [&] { return Overlay(host) != nullptr; }))
        throw std::runtime_error("the rewarded ad did not show");
    if (!watch)
        return;
    RunUntil(host, [&] { return Overlay(host)->State().playedToEnd && Overlay(host)->State().canClose; });
    const Engine::Rect close = Overlay(host)->State().closeButton;
    host.Tap(
        Engine::FullScreenAdOverlay::CanvasToScreen({close.x + close.width / 2, close.y + close.height / 2}));
    if (!RunUntil(host, [&] { return Overlay(host) == nullptr; }))
        throw std::runtime_error("the rewarded ad did not close");
}

TEST_F(CheckpointTest, AKilledAppKeepsEveryFinishedLevelAndPaysItsPurseOnce) {
    const ArmyBattle::GameTuning tuning = SureWin();
    struct Case {
        const char* moment;
        Step step;
        int level, money;
        int rewards;  // granted, and recorded by the ad SDK as delivered
    };
    const Case cases[] = {
        // The win and its purse are saved at the game over; the restart pays the purse.
        {"on the result screen", [](auto& host, auto& game) { WinLevel(host, game); }, 1, 100 + 25, 0},
        // Next paid it in memory only; the restart finds it unpaid in the store and pays it, once.
        {"after Next",
         [](auto& host, auto& game) {
             WinLevel(host, game);
             Tap(host, *game.gameOverButonNext);
         },
         1, 100 + 25, 0},
        // Another part of the game saves the store after Next: the paid coins go with the purse.
        {"after Next and a save by another part",
         [](auto& host, auto& game) {
             WinLevel(host, game);
             Tap(host, *game.gameOverButonNext);
             Engine::PlayerPrefs::Save();
         },
         1, 100 + 25, 0},
        // Replay gives the purse up.
        {"after Replay",
         [](auto& host, auto& game) {
             WinLevel(host, game);
             Tap(host, *game.buttonReplayFight);
         },
         1, 100, 0},
        // The tripled purse is saved with the reward.
        {"after the tripling",
         [](auto& host, auto& game) {
             WinLevel(host, game);
             WatchRewarded(host, game, *game.buttonShowAdsX3, true);
         },
         1, 100 + 3 * 25, 1},
        // Killed while the ad played: no reward was earned, the purse of the win is still paid.
        {"during the tripling's ad",
         [](auto& host, auto& game) {
             WinLevel(host, game);
             WatchRewarded(host, game, *game.buttonShowAdsX3, false);
         },
         1, 100 + 25, 0},
        // Killed in the fight: the fight in progress is lost, nothing more.
        {"during the fight",
         [](auto& host, auto& game) {
             Tap(host, *game.buttonFight);
             RunUntil(host, [&] { return game.currentGameState == ArmyBattle::GameState::Fighting; });
         },
         0, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        fs::remove_all(dir);
        fs::create_directories(dir);
        PlayAndKill(c.step);
        Restarted first = Restart();
        EXPECT_EQ(first.record.level, c.level);
        EXPECT_EQ(first.record.money, c.money);
        EXPECT_TRUE(first.pending.showing.empty());
        EXPECT_EQ(first.pending.purse, 0);
        EXPECT_EQ(first.pending.rewardsGranted, c.rewards);
        EXPECT_EQ(RewardsDelivered(), c.rewards);
        Restarted second = Restart();
        EXPECT_EQ(second.record.money, c.money) << "a purse is paid once";
        EXPECT_EQ(second.record.level, c.level);
        EXPECT_EQ(tuning.values.StartNumberAlly, first.allies);
    }
}

TEST_F(CheckpointTest, AFreeSoldierEarnedForAnAttemptJoinsTheAttemptAfterAKillUntilItsGameOver) {
    // A player without the coins for a soldier is offered a free one.
    PlayAndKill([](auto& host, auto& game) {
        game.playerSecret->money = 0;
        game.InitLevel(game.playerSecret->level);
        WatchRewarded(host, game, *game.buttonShowAdsBuyUnit, true);
        if (game.listAlly.size() != 11u)
            throw std::runtime_error("the free soldier was not granted");
    });
    Restarted restarted = Restart();
    EXPECT_EQ(restarted.allies, 11) << "the earned soldier joins the restarted attempt";
    EXPECT_EQ(restarted.pending.soldiers, 1);

    // That attempt ends; the soldier was used and is not granted again.
    PlayAndKill([](auto& host, auto& game) {
        if (game.listAlly.size() != 11u)
            throw std::runtime_error("the free soldier is missing");
        WinLevel(host, game);
    });
    Restarted after = Restart();
    EXPECT_EQ(after.allies, 10);
    EXPECT_EQ(after.pending.soldiers, 0);
}

// A record that decrypts and parses is played on, whatever its values: coins never set get the starting
// coins, negative levels and armies are played as stored, and only a level or army beyond what the game
// fields is brought within the bound, with one warning. The pending reward is brought within its range
// the same way. Each case plays its level on a device and quits; the store then holds the record played.
TEST_F(CheckpointTest, AStoredRecordThatReadsIsPlayedOnWhateverItsValues) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // One enemy on every level, so that a fight at the last level is as quick as the first.
    ArmyBattle::GameTuning tuning = SureWin();
    tuning.values.EnemyEachLevel = 0;
    struct Case {
        const char* stored;
        const char* pending;                           // the stored pending reward, empty for none
        int level, soldiers, money, allies, warnings;  // at the start
        int savedLevel, savedMoney;                    // stored after the level and Next
    } const cases[] = {
        {R"({"level":7,"currentUnitCount":12,"money":-5})", "", 7, 12, 100, 12, 0, 8, 125},
        // A purse and free soldiers pending from a killed run still count beside a negative count.
        {R"({"level":7,"currentUnitCount":12,"money":-5})",
         R"({"showing":"","purse":40,"soldiers":2,"rewardsGranted":-3})", 7, 12, 140, 14, 1, 8, 165},
        // No soldiers to field: the fight is lost at the release, and the level stays.
        {R"({"level":-3,"currentUnitCount":-4,"money":50})", "", -3, -4, 50, 0, 0, -3, 50},
        {R"({"level":2001,"currentUnitCount":3,"money":0})", "", 2000, 3, 0, 3, 1, 2000, 25},
        {R"({"level":2147483647,"currentUnitCount":2001,"money":-2147483648})", "", 2000, 2000, 100, 2000, 1,
         2000, 125},
        {R"({"level":-2147483648,"currentUnitCount":1,"money":2147483647})", "", kMin, 1, kMax, 1, 0,
         kMin + 1, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + c.pending);
        fs::remove_all(dir);
        fs::create_directories(dir);
        BeginRun(dir);
        ::SecurityPrefs::SetString("PlayerData", c.stored);
        if (*c.pending)
            ::SecurityPrefs::SetString(ArmyBattle::PendingReward::KEY, c.pending);
        ASSERT_TRUE(Engine::PlayerPrefs::Close());

        BeginRun(dir);
        {
            Engine::Log::ClearRing();
            Engine::HeadlessHost host;
            ArmyBattle::GameScene scene = Load(host, tuning);
            ArmyBattle::GameController& game = *scene.gameController;
            EXPECT_EQ(game.playerSecret->level, c.level);
            EXPECT_EQ(game.playerSecret->currentUnitCount, c.soldiers);
            EXPECT_EQ(game.playerSecret->money, c.money);
            EXPECT_EQ(static_cast<int>(game.listAlly.size()), c.allies);
            EXPECT_TRUE(scene.dataController->DamagedRecordKey().empty());
            int warnings = 0;
            for (const Engine::LogEntry& entry : Engine::Log::Ring())
                warnings += entry.type == Engine::LogType::Warning &&
                                    (entry.message.find("the game fields") != std::string::npos ||
                                     entry.message.find("pending reward") != std::string::npos)
                                ? 1
                                : 0;
            EXPECT_EQ(warnings, c.warnings);
            EXPECT_EQ(game.pendingReward.rewardsGranted, 0);

            WinLevel(host, game);
            Tap(host, *game.gameOverButonNext);
            host.Frame();
            host.Quit();
        }
        ASSERT_TRUE(Engine::PlayerPrefs::Close());

        BeginRun(dir);
        Qarn::PlayerSecret saved;
        saved.level = c.savedLevel;
        saved.currentUnitCount = c.soldiers;
        saved.money = c.savedMoney;
        EXPECT_EQ(::SecurityPrefs::GetString("PlayerData", ""), Engine::Json::ToJson(saved));
        for (const std::string& key : Engine::PlayerPrefs::Store().Keys())
            EXPECT_EQ(key.find(".damaged."), std::string::npos) << key;
        Engine::PlayerPrefs::CloseWithoutSaving();
    }
}

// A pending reward that does not read is kept aside before anything is written over it, and pays nothing.
TEST_F(CheckpointTest, AnUnreadablePendingRewardIsKeptAsideAndPaysNothing) {
    for (const char* stored : {"not a record", R"({"purse":"forty"})"}) {
        SCOPED_TRACE(stored);
        fs::remove_all(dir);
        fs::create_directories(dir);
        BeginRun(dir);
        ::SecurityPrefs::SetString(ArmyBattle::PendingReward::KEY, stored);
        Engine::HeadlessHost host;
        ArmyBattle::GameScene scene = Load(host);
        EXPECT_EQ(scene.gameController->pendingReward.purse, 0);
        EXPECT_EQ(scene.gameController->playerSecret->money, SureWin().values.StartGold);
        bool keptAside = false;
        for (const std::string& key : Engine::PlayerPrefs::Store().Keys())
            keptAside |= key.rfind(std::string(ArmyBattle::PendingReward::KEY) + ".damaged.", 0) == 0;
        EXPECT_TRUE(keptAside);
        host.Quit();
        Engine::PlayerPrefs::CloseWithoutSaving();
    }
}

}  // namespace
}  // namespace GameTest
