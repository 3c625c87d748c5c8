// The headless bot plays through the screen, prints a line per level and leaves through the quit path,
// so that a second run on the same data continues where the first stopped.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "app/HeadlessBot.h"
#include "platform/sdk/AdMediationSdk.h"
#include "platform/sdk/FullScreenAdOverlay.h"
#include "services/analytics/EventCountModule.h"
#include "tests/support/GameSceneFixture.h"
#include "tests/support/TempDir.h"

namespace GameTest {
namespace {

class HeadlessBotTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::SetRole(Engine::Role::DevelopmentHost);
        Engine::Application::SetDataPath(dir);
    }
    void TearDown() override {
        Engine::PlayerPrefs::UseInMemory();
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Application::ResetQuit();
        Engine::Log::SetFilter(Engine::LogType::Log);
    }

    /// One process run: open the store, load the scene, let the bot play, quit. Returns its lines.
    std::vector<std::string> Run(int levels, std::uint64_t seed, int& exitCode) {
        Engine::Application::ResetQuit();
        Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
        Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
        EXPECT_TRUE(Engine::PlayerPrefs::Open(dir).ok);
        Engine::Random::InitState(seed);
        char* buffer = nullptr;
        std::size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        {
            Engine::HeadlessHost host;
            ArmyBattle::GameScene scene;
            host.LoadScene([&] {
                scene = ArmyBattle::BuildGameScene(
                    {.tuning = TestTuning(), .servicesConfig = Qarn::ServicesConfig{}});
            });
            exitCode = ArmyBattle::RunHeadlessBot(host, scene, levels, out);
            EXPECT_TRUE(host.HasQuit());
        }
        std::fclose(out);
        std::string text(buffer, size);
        std::free(buffer);
        Engine::PlayerPrefs::Close();
        std::vector<std::string> lines;
        std::istringstream stream(text);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    testing_support::TempDir temp{"bot"};
    std::filesystem::path dir = temp.Path();
};

TEST_F(HeadlessBotTest, ItPlaysPrintsAndASecondRunContinuesFromTheSavedProgress) {
    int exitCode = -1;
    std::vector<std::string> first = Run(2, 5, exitCode);
    EXPECT_EQ(exitCode, 0);
    ASSERT_EQ(first.size(), 2u);
    // A new player buys one soldier (30 coins) with the starting coins, wins the first level against its
    // enemies, earns the kill reward for each and has the bot triple the purse.
    const auto tuning = GameTest::TestTuning().values;
    const int purse = 3 * tuning.StartNumberEnemy * tuning.KillGold;
    const int coins = tuning.StartGold - 30 + purse;
    EXPECT_EQ(first[0].rfind("Level 1: army " + std::to_string(tuning.StartNumberAlly + 1) + " vs " +
                                 std::to_string(tuning.StartNumberEnemy) + ", ",
                             0),
              0u)
        << first[0];
    EXPECT_NE(first[0].find(", win, purse " + std::to_string(purse) + ", coins " + std::to_string(coins)),
              std::string::npos)
        << first[0];
    EXPECT_EQ(first[1].rfind("Level 2: army ", 0), 0u) << first[1];

    std::vector<std::string> second = Run(1, 6, exitCode);
    ASSERT_EQ(second.size(), 1u);
    auto coinsOf = [](const std::string& line) { return std::stoi(line.substr(line.rfind("coins ") + 6)); };
    const bool wonSecond = first[1].find(", win,") != std::string::npos;
    EXPECT_EQ(second[0].rfind(wonSecond ? "Level 3: " : "Level 2: ", 0), 0u) << second[0];
    auto purseOf = [](const std::string& line) {
        std::size_t at = line.find("purse ") + 6;
        return std::stoi(line.substr(at, line.find(',', at) - at));
    };
    // The second run starts from the saved coins: spent on soldiers, then paid its purse.
    EXPECT_LE(coinsOf(second[0]), coinsOf(first[1]) + purseOf(second[0]));
    EXPECT_GE(coinsOf(second[0]), purseOf(second[0]));
}

TEST_F(HeadlessBotTest, FramesModeRunsAndQuits) {
    Engine::Application::ResetQuit();
    Engine::PlayerPrefs::UseInMemory();
    Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
    Engine::HeadlessHost host;
    ArmyBattle::GameScene scene;
    host.LoadScene([&] {
        scene = ArmyBattle::BuildGameScene(
            {.configDir = ARMYBATTLE_ASSETS_DIR, .tuning = {}, .servicesConfig = Qarn::ServicesConfig{}});
    });
    EXPECT_EQ(ArmyBattle::RunHeadlessFrames(host, 30), 30);
    EXPECT_TRUE(host.HasQuit());
}

// A first run on a device: fresh records in an in-memory store, and a seeded generator.
void StartDeviceRun() {
    Engine::Application::SetRole(Engine::Role::Device);
    Engine::Application::ResetQuit();
    Engine::PlayerPrefs::UseInMemory();
    Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
    Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
    Engine::Random::InitState(11);
}

// On a device the ads are the simulated mediation SDK's: the banner comes up once the ad service is
// ready, and the interstitial after Next covers the screen until the bot closes it.
TEST_F(HeadlessBotTest, OnADeviceTheBannerShowsAndFullScreenAdsAreClosed) {
    StartDeviceRun();
    Engine::HeadlessHost host;
    ArmyBattle::GameScene scene;
    ArmyBattle::GameSceneOptions options;
    options.configDir = ARMYBATTLE_ASSETS_DIR;
    host.LoadScene([&] { scene = ArmyBattle::BuildGameScene(options); });
    ASSERT_TRUE(host.RunUntil(
        [] {
            for (const Engine::AdMediationBanner& banner : Engine::AdMediationSdk::Current().Banners())
                if (banner.position == Engine::BannerPosition::BottomCenter && banner.visible)
                    return true;
            return false;
        },
        60 * 30));

    ArmyBattle::HeadlessBot bot(host, scene);
    bot.takeRewardedTripling = false;  // a rewarded ad would restart the interstitials' interval
    for (int level = 0; level < 2; ++level) {
        std::optional<ArmyBattle::BotLevelReport> report = bot.PlayLevel();
        ASSERT_TRUE(report) << "stuck on level " << level + 1;
        EXPECT_EQ(report->coins, scene.gameController->playerSecret->money);
    }
    // The first Next of a run showed an interstitial; the bot closed it and played the next level.
    EXPECT_GE(Engine::PlayerPrefs::GetInt(Qarn::EventCountModule::GetSaveKey("show_full_ad"), 0), 1);
    host.Quit();
}

// What the bot waits for on this frame: the game state and any full-screen ad shown ("3 rewarded ad").
std::string WaitOf(const ArmyBattle::GameScene& scene) {
    std::string wait = std::to_string(static_cast<int>(scene.gameController->currentGameState));
    auto* overlay = Engine::FindObjectOfType<Engine::FullScreenAdOverlay>();
    if (overlay && !overlay->IsClosed())
        wait +=
            overlay->State().kind == Engine::FullScreenAdKind::Rewarded ? " rewarded ad" : " interstitial";
    return wait;
}

// Where a run raises its quit, and what it counted: the length of each stretch of frames spent in one
// wait, by wait, in order.
struct QuitPlan {
    std::string quitIn;  // none: the run is only counted
    int quitAt = 0;      // in the first stretch of that wait
    std::map<std::string, std::vector<int>> stretches;
    bool raised = false;
};

// Raises the application's quit, as the signal handler does, in the Update of frame `quitAt` (from 0)
// of the first stretch of wait `quitIn`, and counts the stretches of every wait.
class QuitDuringWait final : public Engine::Component {
public:
    const ArmyBattle::GameScene* scene = nullptr;
    QuitPlan* plan = nullptr;

    void Update() override {
        const std::string wait = WaitOf(*scene);
        std::vector<int>& stretches = plan->stretches[wait];
        if (wait != m_Last)
            stretches.push_back(0);
        m_Last = wait;
        const int at = stretches.back()++;
        if (wait == plan->quitIn && stretches.size() == 1 && at == plan->quitAt && !plan->raised) {
            plan->raised = true;
            Engine::Application::Quit(0);
        }
    }

private:
    std::string m_Last;
};

// A device run of the bot over two levels, with the quit `plan` sets. Returns its exit code; `printed`
// gets what the bot printed.
int RunDeviceBot(bool tripling, QuitPlan& plan, std::string& printed) {
    StartDeviceRun();
    Engine::HeadlessHost host;
    ArmyBattle::GameScene scene;
    ArmyBattle::GameSceneOptions options;
    options.configDir = ARMYBATTLE_ASSETS_DIR;
    host.LoadScene([&] {
        scene = ArmyBattle::BuildGameScene(options);
        auto& quit = Engine::CreateObject("QuitDuringWait").AddComponent<QuitDuringWait>();
        quit.scene = &scene;
        quit.plan = &plan;
    });
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    const int exitCode = ArmyBattle::RunHeadlessBot(host, scene, 2, out, tripling);
    std::fclose(out);
    printed.assign(buffer, size);
    std::free(buffer);
    EXPECT_TRUE(host.HasQuit());
    return exitCode;
}

// A quit (SIGTERM, SIGINT, SIGHUP) may arrive during any wait of the bot: for the set-up, while it
// buys and lets the meter sweep, for the fight to start and to end, for the rewarded tripling and for
// the interstitial to close. In each the bot stops at once without touching the game that the quit
// path has freed (the sanitizer build catches a stray read), and a quit is not a stuck level.
TEST_F(HeadlessBotTest, AQuitDuringAnyWaitEndsTheBot) {
    // With the tripling the bot waits for the rewarded ad; without it, Next brings an interstitial.
    for (const bool tripling : {true, false}) {
        SCOPED_TRACE(tripling ? "watching the tripling" : "without the tripling");
        // One run without a quit counts the frames of every wait.
        QuitPlan probe;
        std::string printed;
        ASSERT_EQ(RunDeviceBot(tripling, probe, printed), 0);
        for (const char* wait : {"0", "1", "2", "3", tripling ? "3 rewarded ad" : "0 interstitial"})
            ASSERT_TRUE(probe.stretches.contains(wait)) << "no frame in wait " << wait;

        // The first stretch of each wait is interrupted on its first, second and middle frame, and the
        // set-up before the first fight on each of its frames (buying taps, the meter's sweep).
        for (const auto& [wait, stretches] : probe.stretches) {
            const int length = stretches.front();
            std::set<int> quitAts{0, std::min(1, length - 1), length / 2};
            if (wait == "0")
                for (int at = 2; at < length; ++at)
                    quitAts.insert(at);
            for (int at : quitAts) {
                SCOPED_TRACE("quit on frame " + std::to_string(at) + " of wait " + wait);
                QuitPlan quit;
                quit.quitIn = wait;
                quit.quitAt = at;
                EXPECT_EQ(RunDeviceBot(tripling, quit, printed), 0);
                EXPECT_TRUE(quit.raised);
                EXPECT_EQ(printed.find("stuck"), std::string::npos) << printed;
            }
        }
    }
}

}  // namespace
}  // namespace GameTest
