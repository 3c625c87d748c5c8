// The services controller in a headless scene: start-up order, held events, first run, saving on
// pause and quit, the analytics enrichment and the ad interval rules.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/support/CommittedEntries.h"

#include <algorithm>
#include <optional>

#include "platform/core/Time.h"
#include "platform/sdk/FullScreenAdOverlay.h"
#include "services/analytics/EventCountModule.h"
#include "tests/support/ServicesScene.h"
#include "tests/support/TempDir.h"

using namespace ServicesTest;
using Qarn::ServicesController;

namespace {

// Keys committed to the store's file, read through a second connection as another tool would.
std::vector<std::string> KeysOnDisk(const std::filesystem::path& dir) {
    std::vector<std::string> keys;
    ServicesTest::ReadCommitted(dir, [&](sqlite3* db) {
        sqlite3_stmt* statement = nullptr;
        // If the statement cannot be prepared, for instance because the table does not exist yet,
        // the list stays empty. The pointer is then still null, which sqlite3_finalize accepts.
        if (sqlite3_prepare_v2(db, "SELECT key FROM prefs ORDER BY key", -1, &statement, nullptr) ==
            SQLITE_OK) {
            // The text pointer is valid only until the next step, so each key is copied into the
            // vector straight away.
            while (sqlite3_step(statement) == SQLITE_ROW)
                keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    });
    return keys;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The "Param key" / "Param value" lines the logging analytics backend wrote for the last `eventName`.
std::map<std::string, std::string> LoggedParams(const std::string& eventName) {
    std::map<std::string, std::string> params;
    const auto& ring = Engine::Log::Ring();
    // Searches from the back, so when an event was pushed several times the latest one is read.
    auto start = std::find_if(ring.rbegin(), ring.rend(), [&](const Engine::LogEntry& entry) {
        return entry.message == "AnalyticMockEvent: " + eventName;
    });
    // An event that was never logged gives the same empty map as one logged without parameters.
    if (start == ring.rend())
        return params;
    std::string key;
    // base() of a reverse iterator points one element past the one it refers to, here the first
    // line after the event's name. From there a key line is held until its value line comes:
    // "Param key: count" and "Param value: 1" give count = "1". The first line of another kind
    // ends the block. The map sorts its keys, so it says nothing about their logged order.
    for (auto it = start.base(); it != ring.end(); ++it) {
        const std::string& line = it->message;
        if (line.rfind("Param key: ", 0) == 0)
            key = line.substr(11);
        else if (line.rfind("Param value: ", 0) == 0)
            params[key] = line.substr(13);
        else
            break;
    }
    return params;
}

class ServicesControllerTest : public ::testing::Test {
protected:
    // TheFirstRunIsNewAndTheSecondIsNot has already called EndRun itself by this point, so EndRun
    // must bear being called twice.
    void TearDown() override { EndRun(); }
    testing_support::TempDir temp{"services"};
    std::filesystem::path dir = temp.Path();
};

}  // namespace

TEST_F(ServicesControllerTest, EventsRaisedWhileStartingAreHeldUntilStartThenDeliveredInOrder) {
    BeginRun(dir);
    Engine::HeadlessHost host;
    Scene scene = BuildScene(host);
    ASSERT_TRUE(scene.services->isInitAwake) << "the bus wakes the controller while the scene loads";

    // No frame has run yet, so the controller is awake but not started. Events raised in this gap
    // go to the held list and not to the listener.
    scene.services->RaiseInitEvent("Service.FIRST");
    scene.services->RaiseInitEvent("Service.SECOND");
    EXPECT_EQ(scene.services->HeldEvents(), (std::vector<std::string>{"Service.FIRST", "Service.SECOND"}));
    EXPECT_TRUE(scene.listener->received.empty());

    host.Frame();
    // The start may deliver further events after these, so only the first two places are fixed.
    ASSERT_GE(scene.listener->received.size(), 2u);
    EXPECT_EQ(scene.listener->received[0].name, "Service.FIRST");
    EXPECT_EQ(scene.listener->received[1].name, "Service.SECOND");
    EXPECT_TRUE(scene.listener->received[0].fromServices);
    EXPECT_TRUE(scene.services->HeldEvents().empty());

    scene.services->RaiseInitEvent("Service.LATER");
    EXPECT_EQ(scene.listener->received.back().name, "Service.LATER") << "after start, events go out at once";
}

TEST_F(ServicesControllerTest, AnAccessorBeforeWakeBindsTheStoresButNotTheStartedServices) {
    BeginRun(dir);
    Engine::HeadlessHost host;
    ServicesController* services = nullptr;
    host.LoadScene([&] {
        Engine::GameObject& object = host.GetWorld().CreateObject("ServicesController");
        services = &object.AddComponent<ServicesController>();  // not below a bus: nobody wakes it
    });
    // This has to be the first call on the controller: the accessor itself triggers the binding
    // that the next checks look at. The ads and the A/B test are made only on waking, hence the
    // null pointers.
    EXPECT_NE(services->DataSecure(), nullptr);
    EXPECT_TRUE(services->isInit);
    EXPECT_EQ(services->Ads(), nullptr);
    EXPECT_EQ(services->ABTest(), nullptr);
    EXPECT_EQ(Qarn::Pool::Get<Qarn::ServiceData>()->timeCheckType, Qarn::TimeCheckType::AllOffline);

    services->BehaviourAwake();
    EXPECT_NE(services->Ads(), nullptr);
    auto* ads = services->Ads();
    // A second wake must not build the services again; the unchanged pointer shows that the first
    // ones are kept.
    services->BehaviourAwake();  // only the first call does anything
    EXPECT_EQ(services->Ads(), ads);
}

TEST_F(ServicesControllerTest, TheFirstRunIsNewAndTheSecondIsNot) {
    // Both rounds use the same directory, so the second finds what the first saved. The inner
    // scope destroys the host before EndRun, and IsNewInstall is read before any frame has run.
    for (bool expectedNew : {true, false}) {
        BeginRun(dir);
        {
            Engine::HeadlessHost host;
            Scene scene = BuildScene(host);
            EXPECT_EQ(scene.services->IsNewInstall(), expectedNew);
            host.RunFrames(2);
            host.Quit();
        }
        EndRun();
    }
}

TEST_F(ServicesControllerTest, PauseSavesTheServiceRecordAndBothStoresResumeSavesNothing) {
    BeginRun(dir);
    Engine::HeadlessHost host;
    BuildScene(host);
    host.RunFrames(2);
    // Two frames of play commit nothing of the service record; it is the pause that brings it to
    // the file.
    EXPECT_FALSE(Contains(KeysOnDisk(dir), "ServiceFirstTime"));

    host.Pause();
    auto afterPause = KeysOnDisk(dir);
    EXPECT_TRUE(Contains(afterPause, "ServiceFirstTime"));
    EXPECT_GE(afterPause.size(), 3u) << "the service record and the player record, encrypted, besides";

    // Set while paused, this value exists only in memory. If resuming saved as well, the key would
    // turn up in the file.
    Engine::PlayerPrefs::SetInt("written.after.pause", 1);
    host.Resume();
    EXPECT_FALSE(Contains(KeysOnDisk(dir), "written.after.pause"));
}

TEST_F(ServicesControllerTest, PushEventNumbersEventsAndAddsTheRetentionCounters) {
    BeginRun(dir);
    Engine::HeadlessHost host;
    Scene scene = BuildScene(host);
    host.Frame();

    // Numbering goes by event name: "x" counts 1 and then 2, while "y" below starts again at 1.
    // Both retention counters are 1 on a first run.
    scene.services->PushEvent("x", 1);
    EXPECT_EQ(LoggedParams("x"),
              (std::map<std::string, std::string>{{"count", "1"}, {"Dx", "1"}, {"Dy", "1"}}));
    scene.services->PushEvent("x", 1);
    EXPECT_EQ(LoggedParams("x")["count"], "2");

    // The caller's own "count" of 99 is overwritten with the event's number, in the caller's map
    // as well as in the log. Whoever reuses the map finds the changed value in it.
    auto mine = std::make_shared<Qarn::AnalyticParams>();
    (*mine)["count"] = 99;
    (*mine)["level"] = 3;
    scene.services->PushEvent("y", 1, mine);
    EXPECT_EQ(std::get<std::int32_t>((*mine)["count"]), 1) << "the caller's map is changed in place";
    EXPECT_EQ(LoggedParams("y")["level"], "3");
}

TEST_F(ServicesControllerTest, WithoutAdsInterstitialsAreRefusedAndRewardsGranted) {
    BeginRun(dir, Engine::Role::Device);
    Engine::HeadlessHost host;
    Qarn::ServicesConfig config;
    config.IsNoAds = true;
    Scene scene = BuildScene(host, config);
    host.Frame();

    int closed = 0;
    int shown = 0;
    int skipped = 0;
    // The refusal returns false and still runs the close callback, so a game that continues from
    // there is not left waiting. The rewarded call does the same, which grants the reward without
    // an ad. That makes three closes, with nothing shown or skipped.
    EXPECT_FALSE(scene.services->ShowFullAdsWithTime(
        30, [&] { ++closed; }, [&] { ++shown; }));
    scene.services->ShowRewardAds([&] { ++closed; }, [&] { ++skipped; });
    scene.services->ShowFullAds([&] { ++closed; }, [&] { ++shown; }, [&] { ++skipped; });
    EXPECT_EQ(closed, 3);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(skipped, 0);
    EXPECT_TRUE(scene.services->IsConfigNoAds());
}

// On a device the ads come from the simulated mediation SDK, set here to fill every load at once and
// to close every full-screen ad by itself when it has played.
class DeviceAdsTest : public ServicesControllerTest {
protected:
    // The host is not created here, so a test can still change a setting or seed the store before
    // the scene is built. At 60 frames a second, a latency of 0.1 is about six frames and an ad of
    // 0.5 about thirty.
    void SetUp() override {
        ServicesControllerTest::SetUp();
        for (auto [name, value] : {std::pair{"sdk.ads.init_latency", "0.1"},
                                   {"sdk.ads.load_latency", "0.1"},
                                   {"sdk.ads.fill_rate", "1"},
                                   {"sdk.ads.auto_close", "1"},
                                   {"sdk.ads.interstitial_seconds", "0.5"},
                                   {"sdk.ads.rewarded_seconds", "0.5"}})
            Engine::Settings::Set(name, value);
        BeginRun(dir, Engine::Role::Device);
        config.ApplovinConfig.android = {"sdk-key", "inter-unit", "banner-unit", "reward-unit"};
    }

    // Frames until `done` holds, at most ten seconds' worth.
    void RunUntil(const std::function<bool()>& done) { host->RunUntil(done, 600); }

    Qarn::ServicesConfig config;
    // Optional, because each test creates it with emplace() once its own preparations are done.
    std::optional<Engine::HeadlessHost> host;
};

TEST_F(DeviceAdsTest, TheIntervalRunsFromTheLastShownInterstitialOrRewardedAd) {
    host.emplace();
    Scene scene = BuildScene(*host, config);
    ServicesController& services = *scene.services;
    // RunUntil drops the host's result, so a wait that times out shows only in the checks that
    // follow it.
    RunUntil([&] {
        return services.Ads()->IsLoaded(Qarn::AdsEnum::INTERSTITIAL) &&
               services.Ads()->IsLoaded(Qarn::AdsEnum::REWARD);
    });
    EXPECT_EQ(scene.listener->Names().back(), "Service.INIT_AD_DONE");

    int shown = 0;
    int closed = 0;
    // No interstitial has been shown yet, so the 30 seconds do not hold back the first one.
    EXPECT_TRUE(services.ShowFullAdsWithTime(
        30, [&] { ++closed; }, [&] { ++shown; }))
        << "the first call of a run";
    RunUntil([&] { return closed == 1; });
    EXPECT_EQ(shown, 1);
    // Kept for comparison: the rewarded ad below has to move this time forward.
    float shownAt = services.lastFullAdsTime;
    EXPECT_GT(shownAt, 0);

    host->RunFrames(600);  // ten seconds later: too soon, the close callback runs at once
    EXPECT_FALSE(services.ShowFullAdsWithTime(
        30, [&] { ++closed; }, [&] { ++shown; }));
    EXPECT_EQ(closed, 2);

    // The rewarded ad must be loaded before it is asked for; without one the call would skip, as
    // NoRewardedAdAndNoFallbackSkipsAtOnce shows.
    RunUntil([&] { return services.Ads()->IsLoaded(Qarn::AdsEnum::REWARD); });
    int rewarded = 0;
    services.ShowRewardAds([&] { ++rewarded; }, nullptr);
    RunUntil([&] { return rewarded == 1; });
    EXPECT_GT(services.lastFullAdsTime, shownAt) << "a rewarded ad restarts the interval";
    // Only ten seconds have passed since the rewarded ad, so the call is refused, although more
    // than twenty have passed since the interstitial was shown or refused would not matter here.
    // Null callbacks are accepted.
    host->RunFrames(600);
    EXPECT_FALSE(services.ShowFullAdsWithTime(30, nullptr, nullptr));

    // Together with the 600 frames above this makes 1800, thirty seconds at 60 frames a second.
    host->RunFrames(1200);  // thirty seconds after the rewarded ad
    RunUntil([&] { return services.Ads()->IsLoaded(Qarn::AdsEnum::INTERSTITIAL); });
    EXPECT_TRUE(services.ShowFullAdsWithTime(30, nullptr, nullptr));
}

TEST_F(DeviceAdsTest, TheFiftiethInterstitialOnADevicePushesItsMilestoneOnce) {
    // Seeds the count under the key the event counter uses, before the host exists. The two rounds
    // take it from 49 to 50 and then 51; only the step to 50 pushes "inter_50", whose own count
    // therefore ends at 1.
    Engine::PlayerPrefs::SetInt(Qarn::EventCountModule::GetSaveKey("show_full_ad"), 49);
    host.emplace();
    Scene scene = BuildScene(*host, config);
    ServicesController& services = *scene.services;
    for (int round = 0; round < 2; ++round) {
        RunUntil([&] { return services.Ads()->IsLoaded(Qarn::AdsEnum::INTERSTITIAL); });
        bool closed = false;
        services.ShowFullAds([&] { closed = true; }, nullptr, nullptr);
        RunUntil([&] { return closed; });
    }
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(Qarn::EventCountModule::GetSaveKey("show_full_ad"), 0), 51);
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(Qarn::EventCountModule::GetSaveKey("inter_50"), 0), 1);
}

TEST_F(DeviceAdsTest, NoRewardedAdAndNoFallbackSkipsAtOnce) {
    Engine::Settings::Set("sdk.ads.fill_rate", "0");
    host.emplace();
    Scene scene = BuildScene(*host, config);
    Engine::Log::SetFilter(
        Engine::LogType::Log);  // a device passes only warnings; this test reads an info line
    // Half a second is well past the 0.1 of start-up and the 0.1 of loading, so with a fill rate
    // of 0 no ad is available when the call comes.
    host->RunFrames(30);
    int closed = 0;
    int skipped = 0;
    scene.services->ShowRewardAds([&] { ++closed; }, [&] { ++skipped; });
    // Skipping is not closing: the close callback, which grants the reward, must not run when no
    // ad could be played.
    EXPECT_EQ(skipped, 1);
    EXPECT_EQ(closed, 0);
    bool logged = false;
    for (const auto& entry : Engine::Log::Ring())
        logged |= entry.message == "Show reward ads";
    EXPECT_TRUE(logged);
}

TEST_F(ServicesControllerTest, ABrokenABTestOnADeviceStopsTheAppWithoutTouchingSavedData) {
    BeginRun(dir, Engine::Role::Device);
    Qarn::ServicesConfig config;
    Qarn::ABTestConfig broken;
    broken.KeyName = "ab_broken";
    broken.IsActive = true;
    broken.ListEventsAB = {"a", "b"};
    // Two groups need two weights. The mismatch is found while the scene is built, so the quit
    // request and the non-zero exit code are there before any frame has run.
    broken.ListRandomRatio = {100};  // one weight for two groups
    config.abTestConfigs.push_back(broken);
    Engine::HeadlessHost host;
    BuildScene(host, config);
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    EXPECT_NE(Engine::Application::ExitCode(), 0);

    // The first frame already reports the end. Nothing is committed on this way out, unlike a
    // normal quit, so earlier progress is not overwritten by a run that never started properly.
    EXPECT_FALSE(host.Frame()) << "the host leaves through the quit path";
    EXPECT_TRUE(KeysOnDisk(dir).empty()) << "nothing reached the store's file";
}
