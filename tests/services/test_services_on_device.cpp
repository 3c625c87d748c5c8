// The services controller as players run it: the device role on the SQLite preference store, the
// encrypted store, the simulated ad, social and attribution SDKs. What it stored is read back from the
// store's file and decrypted; what it sent is read from the SDKs' event files.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>

#include "frame/EventList.h"
#include "persistence/JsonSerializerModule.h"
#include "persistence/SecurePrefsModule.h"
#include "persistence/StoredRecords.h"
#include "platform/core/Time.h"
#include "platform/datetime/DateTime.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/SocialSdk.h"
#include "services/EcpmAdsNetwork.h"
#include "services/ServiceRegistry.h"
#include "services/ads/AdsMock.h"
#include "services/analytics/AnalyticEventMock.h"
#include "services/analytics/EventCountModule.h"
#include "services/analytics/FBAnalyticEvent.h"
#include "services/analytics/KochavaAnalyticModule.h"
#include "services/time/TimeServerModule.h"
#include "tests/support/CommittedEntries.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ServicesScene.h"
#include "tests/support/TempDir.h"

using namespace ServicesTest;
using nlohmann::json;
using Qarn::AdsEnum;
using Qarn::ServicesController;

namespace {

// Each line of an SDK's event file, parsed.
std::vector<json> SinkLines(const std::filesystem::path& dir, const char* fileName) {
    // An SDK that has written nothing yet has no file. The stream then fails to open, getline
    // stops at once and the result is an empty list, so a test can check that nothing was sent. A
    // blank or half-written line makes json::parse throw.
    std::vector<json> lines;
    std::ifstream file(dir / fileName);
    for (std::string line; std::getline(file, line);)
        lines.push_back(json::parse(line));
    return lines;
}

// Names come in file order, so the list shows the order of sending too. It keeps the SDK's
// activate event, which a caller must leave out itself when counting its own events.
std::vector<std::string> SocialEventNames(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const json& line : SinkLines(dir, Engine::SocialSdk::kSinkFileName))
        names.push_back(line["event"]);
    return names;
}

// Writes `record` (and whatever `also` adds) to the encrypted store as the app would, before a run.
void StoreBeforeRun(const Qarn::ServiceData& record,
                    const std::function<void(Qarn::IDataService&)>& also = nullptr) {
    // Call this between BeginRun and Start: the store must be open, and the controller must find
    // the record when it is built. The serializer is declared first so that it outlives the store
    // built on it.
    Qarn::JsonSerializerModule jsonService;
    Qarn::SecurePrefsModule secure(jsonService);
    secure.SetObject(ServicesController::SERVICE_DATA_KEY, record);
    if (also)
        also(secure);
    secure.Save();
}

// An event that was never counted reads as 0. The key comes from the counting module itself, so
// the tests need not know its form.
std::int32_t Counted(std::string_view eventName) {
    return Engine::PlayerPrefs::GetInt(Qarn::EventCountModule::GetSaveKey(eventName), 0);
}

// Looks at the first backend only. With the default pair the Facebook backend stands there and
// this throws, so a test must either turn analytics off or name the mock first. The reference
// belongs to the controller and ends with its scene.
const Qarn::AnalyticEventMock& LoggingBackend(ServicesController& services) {
    auto* mock = dynamic_cast<Qarn::AnalyticEventMock*>(services.Analytics().at(0).get());
    if (!mock)
        throw std::runtime_error("the logging analytics backend is not bound");
    return *mock;
}

// A device whose simulated ad SDK fills every load quickly and closes every full-screen ad by itself
// when it has played, with fast social and attribution SDKs and a time server nobody answers at.
class DeviceServicesTest : public ::testing::Test {
protected:
    // Values are put in place before the run begins, because the SDKs start together with the
    // scene. NextRunOnAFreshStore does not set them again, so whatever a test changes later also
    // holds for its following runs.
    void SetUp() override {
        // The first entry spells out std::pair so that the element type of the list can be
        // deduced; the braced entries after it are converted to that type.
        for (auto [name, value] : {std::pair{"sdk.ads.init_latency", "0.1"},
                                   {"sdk.ads.load_latency", "0.1"},
                                   {"sdk.ads.fill_rate", "1"},
                                   {"sdk.ads.auto_close", "1"},
                                   {"sdk.ads.interstitial_seconds", "0.5"},
                                   {"sdk.ads.rewarded_seconds", "0.5"},
                                   {"sdk.social.init_latency", "0.5"},
                                   {"sdk.attribution.init_latency", "0.2"},
                                   {"time_server.url", "http://127.0.0.1:1/helper/get_time_utc"}})
            Engine::Settings::Set(name, value);
        BeginRun(dir, Engine::Role::Device);
        // The order is SDK key, interstitial, banner, reward. The unit names matter to the tests:
        // the setting "sdk.ads.unit.reward-unit.fill_rate" addresses the reward unit by its name.
        config.ApplovinConfig.android = {"sdk-key", "inter-unit", "banner-unit", "reward-unit"};
        config.kochavaConfig = {"kochava-android", "kochava-ios"};
    }
    void TearDown() override {
        // The scene was built on the host, so it is let go first; the host ends before the run is
        // closed under it.
        scene = {};
        host.reset();
        EndRun();
    }

    // Settings, stored records and changes to `config` must be in place before this call. One
    // frame runs before the controller is handed out, which is far less than the SDK latencies, so
    // a test still sees the SDKs unready. The reference is good until the scene is dropped.
    ServicesController& Start() {
        host.emplace();
        scene = BuildScene(*host, config);
        host->Frame();
        return *scene.services;
    }
    // Ends the run and begins another on an empty store, with the same settings.
    void NextRunOnAFreshStore() {
        // Scene and host go first, as in TearDown. The store is closed before its directory is
        // deleted, since its file lies there, and BeginRun opens a new one in the recreated
        // directory.
        scene = {};
        host.reset();
        Engine::PlayerPrefs::Close();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        BeginRun(dir, Engine::Role::Device);
    }
    // The default of 600 frames is ten seconds at the 60 frames a second that the one-second event
    // test counts on, well above the latencies and ad lengths set in SetUp.
    bool RunUntil(const std::function<bool()>& done, int frames = 600) {
        return host->RunUntil(done, frames);
    }
    // Shows one interstitial once one is loaded and waits for its close callback.
    void ShowInterstitial(std::function<void()> canShow = nullptr, std::function<void()> cantShow = nullptr) {
        // A failed ASSERT here leaves only this helper, and the calling test goes on. The close
        // callback is awaited for an ad that fails to display as well, so it has to arrive in both
        // outcomes.
        ServicesController& services = *scene.services;
        ASSERT_TRUE(RunUntil([&] { return services.Ads()->IsLoaded(AdsEnum::INTERSTITIAL); }));
        bool closed = false;
        services.ShowFullAds([&] { closed = true; }, std::move(canShow), std::move(cantShow));
        ASSERT_TRUE(RunUntil([&] { return closed; }));
    }
    // The listener is part of the scene, so the count starts from zero with each Start. Names are
    // compared whole, with the "Service." prefix.
    int Received(std::string_view name) const {
        int count = 0;
        for (const auto& event : scene.listener->received)
            count += event.name == name;
        return count;
    }

    // `temp` must stay above `dir`, which is initialised from its path.
    testing_support::TempDir temp{"device"};
    std::filesystem::path dir = temp.Path();
    Qarn::ServicesConfig config;
    // Declared before the scene, so that even without TearDown the scene would be destroyed first.
    std::optional<Engine::HeadlessHost> host;
    Scene scene;
};

}  // namespace

TEST_F(DeviceServicesTest, PauseAndQuitEachStoreTheServiceRecordAsItStandsInMemory) {
    // Each pass gets its own empty store. Without that, the quit pass could find the record which
    // the pause pass had written and succeed without storing anything.
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "pause");
        Start();
        // The pool hands out the shared record, so these changes are made behind the controller's
        // back. It has to read the pooled object when it saves, not a copy taken at start-up.
        auto record = Qarn::Pool::Get<Qarn::ServiceData>();
        record->isInterFallbackForReward = true;
        record->timeCheckType = Qarn::TimeCheckType::Mix;
        quit ? host->Quit() : host->Pause();

        // Read from the file while the host still exists, so the pause or quit itself must have
        // committed the record, not a later shutdown.
        auto stored = CommittedSecureText(dir, "ServiceData");
        ASSERT_TRUE(stored.has_value());
        // Comparing parsed JSON ignores spacing and key order but still fails on a missing or
        // extra field. The check type is stored as its number: Mix is 2.
        EXPECT_EQ(json::parse(*stored),
                  json::parse(R"({"isInterFallbackForReward":true,"timeCheckType":2})"));

        NextRunOnAFreshStore();
    }
}

TEST_F(DeviceServicesTest, EventsPushedBeforeTheSocialSdkIsReadyReachItInOrderWhenItHasLoaded) {
    // The social SDK needs 0.5 s, about 30 frames, and Start runs one. The ASSERT makes sure that
    // the two events really are pushed too early, otherwise the test would prove nothing about
    // queueing.
    ServicesController& services = Start();
    ASSERT_FALSE(Engine::SocialSdk::Current().IsInitialized());
    services.PushEvent("early_first", 1);
    services.PushEvent("early_second", 2);
    EXPECT_TRUE(SocialEventNames(dir).empty());

    ASSERT_TRUE(RunUntil([&] { return Received("Service.FACEBOOK_LOADED") == 1; }));
    // The activate event shares the file with the pushed ones and is dropped, so that exactly the
    // two early events remain.
    std::vector<json> sent;
    for (const json& line : SinkLines(dir, Engine::SocialSdk::kSinkFileName))
        if (line["event"] != Engine::SocialSdk::kActivateAppEvent)
            sent.push_back(line);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["event"], "early_first");
    EXPECT_EQ(sent[0]["valueToSum"], 1);
    EXPECT_EQ(sent[1]["event"], "early_second");
    EXPECT_EQ(sent[1]["valueToSum"], 2);
    // The count is 1 although this is the second event pushed and its value is 2, so it follows
    // neither the value nor the total of events.
    EXPECT_EQ(sent[1]["parameters"]["count"], 1);
}

TEST_F(DeviceServicesTest, AnInterstitialThatCannotShowCallsItsCallbackAndLeavesTheIntervalAlone) {
    ServicesController& services = Start();
    int canShow = 0;
    int cantShow = 0;
    // The first ad shows normally and gives the baseline: one canShow call and a time in
    // lastFullAdsTime to compare with.
    ShowInterstitial([&] { ++canShow; }, [&] { ++cantShow; });
    ASSERT_EQ(canShow, 1);
    ASSERT_EQ(cantShow, 0);
    const float shownAt = services.lastFullAdsTime;
    ASSERT_GT(shownAt, 0);

    // Changed while the run is going. Loads are still filled, so the next ad becomes ready as
    // usual and fails only when it is to be displayed.
    Engine::Settings::Set("sdk.ads.display_fail_rate", "1");
    // Two seconds pass here. If the failed ad did write lastFullAdsTime, the new value would then
    // differ clearly from shownAt.
    host->RunFrames(120);
    ShowInterstitial([&] { ++canShow; }, [&] { ++cantShow; });
    // Both counters run on from the first ad: canShow stays at 1 and cantShow goes from 0 to 1.
    // The failed ad is not counted as shown either, so show_full_ad is still 1.
    EXPECT_EQ(canShow, 1);
    EXPECT_EQ(cantShow, 1);
    EXPECT_EQ(services.lastFullAdsTime, shownAt);
    EXPECT_EQ(Counted("show_full_ad"), 1);
}

TEST_F(DeviceServicesTest, TheStoredRewardFallbackShowsAnInterstitialAndThenGrantsTheReward) {
    // The fallback flag is read from the store at start-up, so it is written before Start. The
    // reward unit's own fill rate of 0 then overrides the general rate of 1, which leaves
    // interstitials as the only ads that load.
    StoreBeforeRun({.isInterFallbackForReward = true});
    Engine::Settings::Set("sdk.ads.unit.reward-unit.fill_rate", "0");
    ServicesController& services = Start();
    ASSERT_TRUE(RunUntil([&] { return services.Ads()->IsLoaded(AdsEnum::INTERSTITIAL); }));
    ASSERT_FALSE(services.Ads()->IsLoaded(AdsEnum::REWARD));

    int granted = 0;
    int skipped = 0;
    services.ShowRewardAds([&] { ++granted; }, [&] { ++skipped; });
    // Checked right after the call, before any frame runs, so a grant that did not wait for the ad
    // to close would be caught.
    EXPECT_EQ(granted, 0) << "the reward waits for the interstitial";
    // Waits for either outcome. A wrong skip then shows up in the two checks below rather than as
    // a time-out.
    ASSERT_TRUE(RunUntil([&] { return granted + skipped > 0; }));
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(skipped, 0);
    // The ad is booked as what was really shown: the interstitial count and the interstitial time
    // change, the rewarded count does not.
    EXPECT_EQ(Counted("show_full_ad"), 1);
    EXPECT_EQ(Counted("show_reward_ad"), 0);
    EXPECT_GT(services.lastFullAdsTime, 0);
}

TEST_F(DeviceServicesTest, TurningAnalyticsOffBindsOnlyTheLoggingBackend) {
    // Either flag alone is enough to leave just the logging backend. With neither set, the
    // Facebook backend comes first and the attribution one second.
    struct Case {
        const char* name;
        bool isTestNoAnalytic;
        bool iapTestFree;
        bool loggingOnly;
    };
    for (const Case& c : {Case{"neither", false, false, false}, Case{"IsTestNoAnalytic", true, false, true},
                          Case{"IapTestFree", false, true, true}}) {
        SCOPED_TRACE(c.name);
        // `config` belongs to the fixture and lasts through the loop, so both flags are written in
        // each pass; otherwise the flag of one case would still be set in the next.
        config.IsTestNoAnalytic = c.isTestNoAnalytic;
        config.IapTestFree = c.iapTestFree;
        const auto& backends = Start().Analytics();
        if (c.loggingOnly) {
            ASSERT_EQ(backends.size(), 1u);
            EXPECT_NE(dynamic_cast<Qarn::AnalyticEventMock*>(backends[0].get()), nullptr);
        } else {
            ASSERT_EQ(backends.size(), 2u);
            EXPECT_NE(dynamic_cast<Qarn::FBAnalyticEvent*>(backends[0].get()), nullptr);
            EXPECT_NE(dynamic_cast<Qarn::KochavaAnalyticModule*>(backends[1].get()), nullptr);
        }
        NextRunOnAFreshStore();
    }
}

TEST_F(DeviceServicesTest, TheABTestReportsItsGroupAsAnEventAndAUserPropertyAtStartUp) {
    // Leaves the logging backend alone in first place, where LoggingBackend looks for it.
    config.IsTestNoAnalytic = true;
    Qarn::ABTestConfig test;
    test.KeyName = "ab_meter";
    test.IsActive = true;
    // With equal ratios the group would be left to chance. The forced value 1 is an index into the
    // event list, so the group is "fast" in each run.
    test.ListEventsAB = {"slow", "fast"};
    test.ListRandomRatio = {50, 50};
    test.IsForceValue = true;
    test.ForceValue = 1;
    config.abTestConfigs = {test};
    const auto& backend = LoggingBackend(Start());

    // The report of the test group must be the only event at start-up; an extra or repeated one
    // fails here.
    ASSERT_EQ(backend.Pushed().size(), 1u);
    const Qarn::AnalyticEventData& event = backend.Pushed()[0];
    EXPECT_EQ(event.eventName, "ab_meter");
    EXPECT_EQ(event.value, 1);
    // Find returns a pointer to a variant, and std::get throws if the value is held as something
    // other than a string.
    EXPECT_EQ(std::get<std::string>(*event.param->Find("version")), "fast");
    EXPECT_EQ(backend.UserProperties(),
              (std::deque<std::pair<std::string, std::string>>{{"AB_Version", "fast"}}));
}

TEST_F(DeviceServicesTest, TheOneSecondEventFollowsRealTimeEvenWhenGameTimeStands) {
    Start();
    // With the scale at 0 game time stands still while frames and real time go on. 60 * 3 + 30 =
    // 210 frames are 3.5 s, half a second away from both the third and the fourth event, so
    // rounding cannot change the count.
    Engine::Time::SetTimeScale(0);
    host->RunFrames(60 * 3 + 30);
    EXPECT_EQ(Received("Service.COUNT_ONE_SEC"), 3);
    for (const auto& event : scene.listener->received) {
        if (event.name == "Service.COUNT_ONE_SEC") {
            EXPECT_TRUE(event.fromServices);
        }
    }
}

TEST_F(DeviceServicesTest, TheFifteenthRewardedAdPushesItsMilestoneOnce) {
    // Seeded before Start, so the first ad below is number 15 and the second number 16, without
    // playing fourteen ads first.
    Engine::PlayerPrefs::SetInt(Qarn::EventCountModule::GetSaveKey("show_reward_ad"), 14);
    ServicesController& services = Start();
    // Round 0 takes the counter from 14 to 15 and pushes the milestone. Round 1 takes it to 16 and
    // must leave the milestone at 1, which rules out a test for "15 or more".
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(RunUntil([&] { return services.Ads()->IsLoaded(AdsEnum::REWARD); }));
        bool granted = false;
        services.ShowRewardAds([&] { granted = true; }, nullptr);
        ASSERT_TRUE(RunUntil([&] { return granted; }));
        EXPECT_EQ(Counted("reward_15"), 1) << "after rewarded ad " << 15 + round;
    }
    EXPECT_EQ(Counted("show_reward_ad"), 16);
}

TEST_F(DeviceServicesTest, TheStoredCheckTypeAndServerUrlReachTheTimeServer) {
    // The handler runs on a thread of the server, hence the atomic. It is declared before the
    // server and so outlives it.
    std::atomic<int> hits = 0;
    TestNet::LoopbackServer server;
    // Answers with the current Unix time as plain digits, the form the time module reads.
    server.Http().Get(Qarn::TimeServerModule::REQUEST_PATH,
                      [&](const httplib::Request&, httplib::Response& res) {
                          ++hits;
                          res.set_content(std::to_string(std::time(nullptr)), "text/plain");
                      });
    server.Start();
    const std::string url = server.Url(Qarn::TimeServerModule::REQUEST_PATH);
    // The stored URL has to win over the "time_server.url" setting from SetUp, at which nobody
    // answers. If it were ignored, the hit count below would stay at 0.
    StoreBeforeRun({.timeCheckType = Qarn::TimeCheckType::AllOnline}, [&](Qarn::IDataService& secure) {
        secure.SetString(ServicesController::SERVER_URL_KEY, url);
    });

    ServicesController& services = Start();
    // The cast is to a reference, so another kind of time server makes it throw instead of giving
    // null.
    EXPECT_EQ(dynamic_cast<Qarn::TimeServerModule&>(*services.TimeServer()).serverURL, url);
    // The answer comes over a real socket, so the wait has its own, larger limit than RunUntil.
    ASSERT_TRUE(TestNet::StepUntil(
        *host, [&] { return Received("Service.UPDATE_TIME_SERVER") > 0; }, 3000));
    EXPECT_GE(hits.load(), 1) << "an online check asks the stored server";
    for (const auto& event : scene.listener->received) {
        if (event.name == "Service.UPDATE_TIME_SERVER") {
            EXPECT_FALSE(event.fromServices) << "raised with no sender";
        }
    }
}

TEST_F(DeviceServicesTest, EveryShownInterstitialReachesTheAttributionSdk) {
    ServicesController& services = Start();
    // Waits for the SDK, which takes 0.2 s, so that the ad is not shown before it can receive
    // anything.
    ASSERT_TRUE(RunUntil([] { return Engine::AttributionSdk::Current().IsInitialized(); }));
    ShowInterstitial();
    ASSERT_GT(services.lastFullAdsTime, 0);
    auto lines = SinkLines(dir, Engine::AttributionSdk::kSinkFileName);
    // Exactly one line for one ad: neither start-up nor the ad's load or close may add another.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["type"], "Ad View");
}

TEST_F(DeviceServicesTest, EveryEventCarriesTheDistinctDatesAsDxAndTheDayNumberAsDy) {
    // First played ten days ago, last played yesterday, on two distinct dates so far: today makes the
    // third date (Dx 3) of day 11 (Dy 11).
    constexpr std::int64_t kTicksPerDay = 864'000'000'000;
    // One tick is 100 ns, so a day has 24 * 3600 * 10,000,000 ticks. Tick values do not fit the
    // 32-bit integers of the preference store and are stored as decimal strings, while the two
    // counts are stored as integers.
    const std::int64_t now = Engine::DateTime::Now().Ticks();
    Engine::PlayerPrefs::SetString("Retention.FirstTime", std::to_string(now - 10 * kTicksPerDay));
    Engine::PlayerPrefs::SetString("Retention.LastTime", std::to_string(now - kTicksPerDay));
    Engine::PlayerPrefs::SetInt("Retention.CountDate", 2);
    Engine::PlayerPrefs::SetInt("Retention.CountDay", 10);
    config.IsTestNoAnalytic = true;
    ServicesController& services = Start();

    // The event brings no parameters of its own, so both values must have been added on the way to
    // the backend. back() picks this event even if start-up pushed others before it.
    services.PushEvent("x", 1);
    const Qarn::AnalyticParams& params = *LoggingBackend(services).Pushed().back().param;
    EXPECT_EQ(std::get<std::int32_t>(*params.Find("Dx")), 3);
    EXPECT_EQ(std::get<std::int32_t>(*params.Find("Dy")), 11);
}

// ---- plug-in points: networks, backends and records registered by a game ---------------------------------

namespace {

// Counts messages that contain the text. The ring keeps earlier lines too, so a test that expects
// an exact number clears it first.
int LoggedMentioning(Engine::LogType type, std::string_view text) {
    int count = 0;
    for (const auto& line : Engine::Log::Ring())
        count += line.type == type && line.message.find(text) != std::string::npos;
    return count;
}

int LoggedErrorsMentioning(std::string_view text) {
    return LoggedMentioning(Engine::LogType::Error, text);
}

// Stands for a record that a game adds. Its field name is also the JSON key used in the damaged
// records further down.
struct TapRecord {
    std::int32_t best = 0;
};
ENGINE_JSON_RECORD(TapRecord, best)

}  // namespace

TEST_F(DeviceServicesTest, TheSettingsBindRegisteredNetworksAndBackendsInTheirOrder) {
    int made = 0;
    // Registered before Start, because the factory is called while the controller binds its
    // services.
    Qarn::ServiceRegistry::AddAdNetwork("probe", [&](Qarn::AdNetworkContext& context) {
        ++made;
        EXPECT_EQ(context.config.kochavaConfig.androidID, "kochava-android");  // the scene's configuration
        // Called before the network has even been returned. INIT_AD_DONE must still be raised, and
        // exactly once.
        context.afterInit(true);  // ready at once: the controller loads and raises INIT_AD_DONE
        return Qarn::BoundAdNetwork{std::make_unique<Qarn::AdsMock>(true), "Probe"};
    });
    Engine::Settings::Set(Qarn::ServiceRegistry::kAdNetworkSetting, "probe");
    // This list replaces the default pair. Its order is kept, so the mock comes first and
    // LoggingBackend finds it.
    Engine::Settings::Set(Qarn::ServiceRegistry::kAnalyticsSetting, "mock,facebook");
    ServicesController& services = Start();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(services.Ads()->GetInfo(AdsEnum::REWARD), "AdsMock");
    EXPECT_EQ(Received(Qarn::EventList::Service::INIT_AD_DONE), 1);
    const auto& backends = services.Analytics();
    ASSERT_EQ(backends.size(), 2u);
    EXPECT_NE(dynamic_cast<Qarn::AnalyticEventMock*>(backends[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<Qarn::FBAnalyticEvent*>(backends[1].get()), nullptr);

    // A rewarded ad goes through the bound network, and events reach the first backend.
    bool rewarded = false;
    // The mock grants within the call, so the result is checked without running a frame.
    services.ShowRewardAds([&] { rewarded = true; }, nullptr);
    EXPECT_TRUE(rewarded);
    services.PushEvent("tap", 1);
    ASSERT_FALSE(LoggingBackend(services).Pushed().empty());
    EXPECT_EQ(LoggingBackend(services).Pushed().back().eventName, "tap");
}

TEST_F(DeviceServicesTest, ANameNothingRegisteredIsReportedAndTheDefaultIsBound) {
    // Drops earlier messages, so the counts of 1 below belong to this start alone.
    Engine::Log::ClearRing();
    Engine::Settings::Set(Qarn::ServiceRegistry::kAdNetworkSetting, "nosuch");
    // "mock" is a known name, yet one unknown name rejects the whole list: the default pair is
    // bound, not the mock alone.
    Engine::Settings::Set(Qarn::ServiceRegistry::kAnalyticsSetting, "mock,missing");
    ServicesController& services = Start();
    // The default network answers with the unit from the configuration, which tells it apart from
    // the mock's "AdsMock".
    EXPECT_EQ(services.Ads()->GetInfo(AdsEnum::REWARD), "reward-unit");  // the ad-mediation module
    const auto& backends = services.Analytics();
    ASSERT_EQ(backends.size(), 2u);
    EXPECT_NE(dynamic_cast<Qarn::FBAnalyticEvent*>(backends[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<Qarn::KochavaAnalyticModule*>(backends[1].get()), nullptr);
    EXPECT_EQ(LoggedErrorsMentioning("services.ad_network names 'nosuch'"), 1);
    EXPECT_EQ(LoggedErrorsMentioning("services.analytics names 'missing'"), 1);
}

TEST_F(DeviceServicesTest, TheEcpmWaterfallIsTheNetworkItsSettingNames) {
    // Listed with the lowest price first on purpose, so that finding 4 in front after Start proves
    // the sorting.
    config.EcpmAds = {{.Config = {.android = {"sdk-key", "inter-low", "", "reward-low"}}, .Ecpm = 1},
                      {.Config = {.android = {"sdk-key", "inter-high", "", "reward-high"}}, .Ecpm = 4}};
    Engine::Settings::Set(Qarn::ServiceRegistry::kAdNetworkSetting, "ecpm");
    ServicesController& services = Start();
    auto* network = dynamic_cast<Qarn::EcpmAdsNetwork*>(services.Ads());
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->UnitCount(), 2u);
    EXPECT_EQ(services.config.EcpmAds.front().Ecpm, 4);  // asked best first
    ASSERT_TRUE(RunUntil([&] { return services.Ads()->IsLoaded(AdsEnum::REWARD); }));
    EXPECT_EQ(services.Ads()->GetEcpm(AdsEnum::REWARD), 0);  // the default's answer
    bool rewarded = false;
    services.ShowRewardAds([&] { rewarded = true; }, nullptr);
    // The simulated SDK plays the ad for half a second, so unlike with the mock the grant has to
    // be awaited.
    EXPECT_TRUE(RunUntil([&] { return rewarded; }));
}

TEST_F(DeviceServicesTest, ARegisteredRecordIsPooledAtBindingSavedWithTheServicesAndKeptAsideWhenDamaged) {
    // The check returns an empty text for a good record. Otherwise it repairs the record in place
    // and returns the reason: best = -3 becomes 0 with "best was negative".
    Qarn::StoredRecords::Register<TapRecord>("TapRecord", "tap record", [](TapRecord& record) {
        if (record.best >= 0)
            return std::string();
        record.best = 0;
        return std::string("best was negative");
    });
    Start();
    EXPECT_EQ(Qarn::Pool::Get<TapRecord>()->best, 0);
    Qarn::Pool::Get<TapRecord>()->best = 12;
    host->Pause();
    // The restart is written out here because NextRunOnAFreshStore would delete the file that this
    // part reads again.
    scene = {};
    host.reset();
    // The pool outlives the host. Resetting its record to 0 means that the 12 found after the
    // restart can only have come from the store.
    Qarn::Pool::Set<TapRecord>(TapRecord{});
    Engine::PlayerPrefs::Close();
    BeginRun(dir, Engine::Role::Device);
    Start();
    EXPECT_EQ(Qarn::Pool::Get<TapRecord>()->best, 12);

    // A record that reads is used, brought within range with one warning; one that does not read is
    // kept aside with one error.
    const struct {
        const char* stored;
        int warnings, errors;
    } cases[] = {{R"({"best":-3})", 1, 0}, {R"({"best":"many"})", 0, 1}, {"not a record", 0, 1}};
    // All three end with best at 0. The first parses and is corrected, the second has text where a
    // number belongs, and the third is not JSON at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        NextRunOnAFreshStore();
        // SetString puts the raw text under the record's key without the serializer, which could
        // not produce such damaged contents.
        StoreBeforeRun(Qarn::ServiceData{},
                       [&](Qarn::IDataService& secure) { secure.SetString("TapRecord", c.stored); });
        Engine::Log::ClearRing();
        Start();
        EXPECT_EQ(Qarn::Pool::Get<TapRecord>()->best, 0);
        EXPECT_EQ(LoggedMentioning(Engine::LogType::Warning, "tap record"), c.warnings);
        EXPECT_EQ(LoggedErrorsMentioning("tap record"), c.errors);
    }
    // The registration is shared by the whole process, so it is removed here; tests that run later
    // would otherwise bind this record too.
    Qarn::StoredRecords::Clear();
}
