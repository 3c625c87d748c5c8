// The headless bot plays through the screen, prints a line per level and leaves through the quit path,
// so that a second run on the same data continues where the first stopped.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "GameSceneFixture.h"
#include "game/HeadlessBot.h"
#include "platform/sdk/AdMediationSdk.h"
#include "platform/sdk/FullScreenAdOverlay.h"

namespace GameTest {
namespace {

class HeadlessBotTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Application::SetRole(Engine::Role::DevelopmentHost);
        dir = std::filesystem::temp_directory_path() / ("armybattle-bot-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        Engine::Application::SetDataPath(dir);
    }
    void TearDown() override {
        Engine::PlayerPrefs::UseInMemory();
        Engine::Application::SetRole(Engine::Role::Device);
        Engine::Application::ResetQuit();
        Engine::Log::SetFilter(Engine::LogType::Log);
        std::filesystem::remove_all(dir);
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

    std::filesystem::path dir;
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

// On a device the ads are the simulated mediation SDK's: the banner comes up once the ad service is
// ready, and the interstitial after Next covers the screen until the bot closes it.
TEST_F(HeadlessBotTest, OnADeviceTheBannerShowsAndFullScreenAdsAreClosed) {
    Engine::Application::SetRole(Engine::Role::Device);
    Engine::Application::ResetQuit();
    Engine::PlayerPrefs::UseInMemory();
    Qarn::Pool::Set<Qarn::PlayerSecret>(Qarn::PlayerSecret{});
    Qarn::Pool::Set<Qarn::ServiceData>(Qarn::ServiceData{});
    Engine::Random::InitState(11);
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
    for (int level = 0; level < 2; ++level) {
        std::optional<ArmyBattle::BotLevelReport> report = bot.PlayLevel();
        ASSERT_TRUE(report) << "stuck on level " << level + 1;
        EXPECT_EQ(report->coins, scene.gameController->playerSecret->money);
    }
    // The first Next of a run showed an interstitial; the bot closed it and played the next level.
    host.Quit();
}

TEST(GameTuningTest, AMissingOrBrokenMemberNamesTheFileAndTheMember) {
    const std::string good = R"({"ValueConfig": {"StartGold": 1, "KillGold": 2, "StartNumberAlly": 3,
        "StartNumberEnemy": 4, "EnemyEachLevel": 5},
      "Camera": {"rotation": [55, 0, 0], "mainCamOffset": [0, 1, 2], "minZoom": 4,
        "maxZoom": 10},
      "StrengthBar": {"leftMarkerX": -230, "barWidth": 864, "barSpeed": 15}})";
    ArmyBattle::GameTuning tuning = ArmyBattle::ParseGameTuning(good, "t.json");
    EXPECT_EQ(tuning.values.EnemyEachLevel, 5);
    EXPECT_EQ(tuning.camera.maxZoom, 10);
    EXPECT_EQ(tuning.meter.leftMarkerX, -230);

    struct Case {
        std::string from, to, message;
    };
    for (const Case& c :
         {Case{"\"KillGold\": 2,", "", "t.json: member \"ValueConfig.KillGold\" is missing"},
          Case{"\"KillGold\": 2", "\"KillGold\": 2.5", "ValueConfig.KillGold\" is not a whole number"},
          Case{"[0, 1, 2], \"minZoom\"", "[0, 1], \"minZoom\"", "Camera.mainCamOffset"},
          Case{"-230", "230", "StrengthBar.leftMarkerX\" must be negative"},
          Case{"{\"ValueConfig\"", "{{", "t.json: not valid JSON"}}) {
        std::string text = good;
        text.replace(text.find(c.from), c.from.size(), c.to);
        try {
            ArmyBattle::ParseGameTuning(text, "t.json");
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const ArmyBattle::TuningError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
    EXPECT_THROW(ArmyBattle::LoadGameTuning("/nonexistent/game_tuning.json"), ArmyBattle::TuningError);
}

}  // namespace
}  // namespace GameTest
