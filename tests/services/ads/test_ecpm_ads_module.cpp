// The eCPM waterfall in front of scripted ad services and of ad modules over the simulated SDK.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Component.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/sdk/AdMediationSdk.h"
#include "services/ServicesConfig.h"
#include "services/ads/ApplovinModule.h"
#include "services/ads/EcpmAdsModule.h"

using namespace Qarn;

namespace {

// Adds nothing to Component: the tests only need a live component to hand to EcpmAdsModule as the
// owner of its load task. Destroying its object ends that task.
class Runner final : public Engine::Component {};

// An ad service whose readiness the test sets; it notes every call with the real time it came at.
class ScriptedAds final : public IAdsService {
public:
    ScriptedAds(std::string id, double ecpm) : m_Id(std::move(id)), m_Ecpm(ecpm) {}

    // Read afresh by Load, Show and IsLoaded, so a test can make a unit ready between two runs of
    // frames. Nothing here sets it: being asked to load never fills a unit by itself.
    bool loaded = false;
    // One entry for each Load, so its size is also the number of times the unit was asked.
    std::vector<double> loadTimes;
    int loadCallbacks = 0;  // loads that came with a callback
    // These count requests whether or not the service was ready; clicks counts SetOnClick calls,
    // not presses on an ad.
    int shows = 0, hides = 0, clicks = 0;

    // The same id for every kind. An empty one stands for a unit that has no id for the kind,
    // which the waterfall skips.
    std::string GetInfo(AdsEnum) const override { return m_Id; }
    bool IsAcceptGDPR() const override { return true; }
    // Answers before it returns, with the readiness of that moment. A caller therefore sees FAIL
    // for a unit the test makes ready a second later, and has to poll IsLoaded to learn of it.
    void Load(AdsEnum, AdsCallback callback) override {
        loadTimes.push_back(Engine::Time::RealtimeSinceStartup());
        if (callback) {
            ++loadCallbacks;
            callback(loaded ? AdsEventArgs::DONE : AdsEventArgs::FAIL);
        }
    }
    void Show(AdsEnum, AdsCallback callback) override {
        ++shows;
        if (callback)
            callback(loaded ? AdsEventArgs::DONE_NO_SKIP : AdsEventArgs::FAIL);
    }
    // The handler is dropped without being run; the tests only check which services a registration
    // reaches.
    void SetOnClick(AdsEnum, std::function<void()>) override { ++clicks; }
    bool IsLoaded(AdsEnum) const override { return loaded; }
    void Hide(AdsEnum) override { ++hides; }
    double GetEcpm(AdsEnum) const override { return m_Ecpm; }
    float GetBannerHeight() const override { return 42; }

private:
    std::string m_Id;
    double m_Ecpm;
};

// Searching for "cpm" catches both spellings in the module's log, "ecpm:" of the load lines and
// "Ecpm:" of the show lines, and leaves out what other code logs. The tests compare the whole
// list, so one extra, missing or reordered line fails them.
std::vector<std::string> EcpmLines() {
    std::vector<std::string> lines;
    for (const auto& entry : Engine::Log::Ring())
        if (entry.message.find("cpm") != std::string::npos)
            lines.push_back(entry.message);
    return lines;
}

// The host is declared first because the runner is created in its world. Modules are locals of the
// test bodies, so they are destroyed before the runner and the scripted services they refer to.
class EcpmAdsModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the console is silenced; messages still reach the ring, which is where EcpmLines
        // reads them. The ring is shared by the whole process, so lines of an earlier test must be
        // cleared.
        Engine::Log::SetConsoleEnabled(false);
        Engine::Log::ClearRing();
    }
    void TearDown() override { Engine::Log::SetConsoleEnabled(true); }

    // Frames are counted at 60 a second. Adding 0.5 rounds to the nearest frame, so 0.6 s gives 36
    // frames even if the product comes out a hair below 36.
    void RunSeconds(double seconds) { host.RunFrames(static_cast<int>(seconds * 60 + 0.5)); }
    double Now() const { return Engine::Time::RealtimeSinceStartup(); }

    Engine::HeadlessHost host;
    Runner& runner = host.GetWorld().CreateObject("ads runner").AddComponent<Runner>();
    ScriptedAds fallback{"default", 3};
    ScriptedAds first{"first", 8};
    ScriptedAds second{"second", 5};
    ScriptedAds third{"third", 2};
};

// Three ways of being off the waterfall are covered: REWARD is switched on and off again, while
// INTERSTITIAL and BANNER_TOP were never set.
TEST_F(EcpmAdsModuleTest, KindsOffTheWaterfallGoStraightToTheDefault) {
    EcpmAdsModule module(runner, fallback, {&first, &second});
    module.SetUseEcpm(AdsEnum::REWARD, true);
    module.SetUseEcpm(AdsEnum::REWARD, false);  // replacing the entry switches it off again
    int answered = 0;
    module.Load(AdsEnum::REWARD, [&](const AdsEventArgs&) { ++answered; });
    module.Show(AdsEnum::INTERSTITIAL, nullptr);
    module.SetOnClick(AdsEnum::BANNER_TOP, [] {});
    module.Hide(AdsEnum::BANNER_TOP);
    EXPECT_EQ(answered, 1) << "the load callback reaches the default unchanged";
    EXPECT_EQ(fallback.loadTimes.size(), 1u);
    EXPECT_EQ(fallback.shows, 1);
    EXPECT_EQ(fallback.clicks, 1);
    EXPECT_EQ(fallback.hides, 1);
    // The default stays unready, so a true answer below could only come from asking this unit.
    first.loaded = true;
    EXPECT_FALSE(module.IsLoaded(AdsEnum::REWARD)) << "units count only for kinds on the waterfall";
    EXPECT_TRUE(first.loadTimes.empty());
    EXPECT_EQ(first.shows + first.clicks + first.hides, 0);
    EXPECT_EQ(module.GetInfo(AdsEnum::REWARD), "default");
    EXPECT_EQ(module.GetEcpm(AdsEnum::REWARD), 3);
    EXPECT_EQ(module.GetBannerHeight(), 42);
    EXPECT_FALSE(module.IsLoadTaskRunning());
}

TEST_F(EcpmAdsModuleTest, UnitsThatNeverFillAreAskedOneEveryTwoAndAHalfSecondsThenTheTaskEnds) {
    // The list order is the order of asking. The module takes it as given; sorting by eCPM is done
    // by ServicesConfig::GetEcpmAdsWaterfall.
    EcpmAdsModule module(runner, fallback, {&first, &second, &third});
    module.SetUseEcpm(AdsEnum::INTERSTITIAL, true);
    const double start = Now();
    int answered = 0;
    module.Load(AdsEnum::INTERSTITIAL, [&](const AdsEventArgs&) { ++answered; });
    ASSERT_TRUE(module.IsLoadTaskRunning());
    // Asks are due at about 0, 2.5 and 5 s. Ten seconds also covers a full wait after the last
    // one, so the task must have ended by itself.
    RunSeconds(10);
    EXPECT_FALSE(module.IsLoadTaskRunning());
    ScriptedAds* units[] = {&first, &second, &third};
    double previous = start;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(units[i]->loadTimes.size(), 1u) << "unit " << i << " is asked exactly once";
        EXPECT_EQ(units[i]->loadCallbacks, 0) << "units load without a callback";
        // The first at once; each later one in the first frame after 2.5 s of real time.
        const double gap = units[i]->loadTimes[0] - previous;
        const double wanted = i == 0 ? 0 : EcpmAdsModule::LOAD_STEP_SECONDS;
        // The wait can only be noticed on a frame, so a later gap may lie between 2.5 s and two
        // frames more, about 2.533 s. The 1e-6 allows for rounding in the subtraction.
        EXPECT_GE(gap, wanted - 1e-6) << "unit " << i;
        EXPECT_LE(gap, wanted + 2.0 / 60) << "unit " << i;
        // Each gap is measured from the real time of the previous ask, so frame delays do not add
        // up over the list.
        previous = units[i]->loadTimes[0];
    }
    EXPECT_EQ(answered, 0) << "the caller's load callback is not used on the waterfall";
    EXPECT_TRUE(fallback.loadTimes.empty());
    EXPECT_EQ(EcpmLines(),
              (std::vector<std::string>{"INTERSTITIAL Load ads ecpm:8", "INTERSTITIAL Load ads ecpm:5",
                                        "INTERSTITIAL Load ads ecpm:2"}));
    EXPECT_FALSE(module.IsLoaded(AdsEnum::INTERSTITIAL));
    fallback.loaded = true;
    EXPECT_TRUE(module.IsLoaded(AdsEnum::INTERSTITIAL)) << "the default still counts";
}

// How the task ends early: by what is ready before or while it steps through the list.
TEST_F(EcpmAdsModuleTest, TheTaskEndsAsSoonAsAnAskedUnitOrABetterDefaultIsReady) {
    // The units always have eCPM 8, 5 and 2; a case varies only the default and what is ready
    // when.
    struct Case {
        const char* name;
        double defaultEcpm;
        bool defaultLoaded;
        bool firstReadyAtStart;
        bool firstReadyDuringFirstWait;
        bool secondHasNoId;
        std::vector<std::size_t> expectedAsks;  // load requests per unit: first, second, third
        std::vector<std::string> expectedLines;
    };
    // The default is weighed against each unit as its turn comes, and only if it is loaded. With 4
    // it loses to 8 and 5, so both are asked, and beats 2, so the third is not; with 1 it beats
    // none and all three are asked. The expected lines are matched to the letter, including the
    // space that follows "ecpm:" only in the "Already Loaded" lines.
    const Case cases[] = {
        {"first unit fills during the first wait",
         3,
         false,
         false,
         true,
         false,
         {1, 0, 0},
         {"REWARD Load ads ecpm:8", "REWARD Already Loaded ads ecpm: 8"}},
        {"a loaded default with a better eCPM asks nobody",
         10,
         true,
         false,
         false,
         false,
         {0, 0, 0},
         {"REWARD Already Loaded default ads better ecpm: 10"}},
        {"a loaded default that is no better is passed by",
         1,
         true,
         false,
         false,
         false,
         {1, 1, 1},
         {"REWARD Load ads ecpm:8", "REWARD Load ads ecpm:5", "REWARD Load ads ecpm:2"}},
        {"a unit ready already is not asked again",
         3,
         false,
         true,
         false,
         false,
         {0, 0, 0},
         {"REWARD Already Loaded ads ecpm: 8"}},
        {"a unit without an id is skipped silently",
         3,
         false,
         false,
         false,
         true,
         {1, 0, 1},
         {"REWARD Load ads ecpm:8", "REWARD Load ads ecpm:2"}},
        // The default beats the third unit only: the first two are asked, then the task ends.
        {"the default ends the task at the first unit it beats",
         4,
         true,
         false,
         false,
         false,
         {1, 1, 0},
         {"REWARD Load ads ecpm:8", "REWARD Load ads ecpm:5",
          "REWARD Already Loaded default ads better ecpm: 4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Log::ClearRing();
        ScriptedAds fallbackUnit("default", c.defaultEcpm);
        fallbackUnit.loaded = c.defaultLoaded;
        ScriptedAds a("first", 8), b(c.secondHasNoId ? "" : "second", 5), d("third", 2);
        a.loaded = c.firstReadyAtStart;
        // Built anew for each case and declared after the services, so it is destroyed before the
        // units it points to.
        EcpmAdsModule module(runner, fallbackUnit, {&a, &b, &d});
        module.SetUseEcpm(AdsEnum::REWARD, true);
        module.Load(AdsEnum::REWARD, nullptr);
        // One second is well inside the first wait of 2.5 s: the first unit has been asked and the
        // second has not.
        RunSeconds(1);
        // Keeps a unit that was ready at the start ready; assigning the flag alone would switch it
        // off again.
        a.loaded = a.loaded || c.firstReadyDuringFirstWait;
        RunSeconds(9);
        EXPECT_FALSE(module.IsLoadTaskRunning());
        EXPECT_EQ(a.loadTimes.size(), c.expectedAsks[0]);
        EXPECT_EQ(b.loadTimes.size(), c.expectedAsks[1]);
        EXPECT_EQ(d.loadTimes.size(), c.expectedAsks[2]);
        EXPECT_EQ(EcpmLines(), c.expectedLines);
    }
}

// Timeline: the first unit is asked at 0 s for INTERSTITIAL and at 1 s for REWARD. The old task
// would have asked the second unit at 2.5 s, the new one does so at 3.5 s. The checks at 3 s and 4
// s tell the two apart.
TEST_F(EcpmAdsModuleTest, ASecondLoadStopsTheWaitingTaskAndStartsOverAtTheFirstUnit) {
    EcpmAdsModule module(runner, fallback, {&first, &second, &third});
    module.SetUseEcpm(AdsEnum::INTERSTITIAL, true);
    module.SetUseEcpm(AdsEnum::REWARD, true);
    const double start = Now();
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    RunSeconds(1);
    module.Load(AdsEnum::REWARD, nullptr);  // any kind replaces the running task
    RunSeconds(2);
    EXPECT_EQ(first.loadTimes.size(), 2u);
    EXPECT_TRUE(second.loadTimes.empty()) << "the stopped task never reached the second unit";
    RunSeconds(1);
    ASSERT_EQ(second.loadTimes.size(), 1u);
    EXPECT_GE(second.loadTimes[0] - start, 3.5 - 1e-6);
    EXPECT_LE(second.loadTimes[0] - start, 3.5 + 2.0 / 60);
    EXPECT_EQ(EcpmLines().at(1), "REWARD Load ads ecpm:8");
}

TEST_F(EcpmAdsModuleTest, AModuleOrRunnerDestroyedWhileTheTaskWaitsLeavesNothingRunning) {
    {
        // The inner scope ends while the task is in its first wait, so the destructor has to stop
        // it. A task left running would ask the second unit at 2.5 s, within the five seconds run
        // below.
        EcpmAdsModule module(runner, fallback, {&first, &second});
        module.SetUseEcpm(AdsEnum::REWARD, true);
        module.Load(AdsEnum::REWARD, nullptr);
    }
    RunSeconds(5);
    EXPECT_TRUE(second.loadTimes.empty());
    // Counts the tasks of the whole world, so this also fails if a stopped task stays registered
    // without doing anything.
    EXPECT_EQ(host.GetWorld().GetTasks().Count(), 0u);

    // A runner destroyed while its task waits ends the task; later loads have nothing to run on.
    EcpmAdsModule module(runner, fallback, {&first, &second});
    module.SetUseEcpm(AdsEnum::REWARD, true);
    module.Load(AdsEnum::REWARD, nullptr);
    host.GetWorld().DestroyImmediate(runner.GetGameObject());
    // Checked without running a frame: the task has to be gone as soon as the runner is. The Load
    // that follows must do nothing, not even the immediate ask of the first unit.
    EXPECT_FALSE(module.IsLoadTaskRunning());
    module.Load(AdsEnum::REWARD, nullptr);
    RunSeconds(5);
    EXPECT_EQ(first.loadTimes.size(), 2u) << "one ask from each module, none once the runner went";
    EXPECT_TRUE(second.loadTimes.empty());
}

// Which ready service shows: the default first, else the first ready unit, then any strictly better
// ready unit in list order.
TEST_F(EcpmAdsModuleTest, ShowPicksTheReadyServiceWithTheBestEcpmAndTiesKeepTheEarlierChoice) {
    struct Unit {
        double ecpm;
        bool loaded;
    };
    // Several cases expect the same log line, so the line alone does not prove the choice; the
    // show counts of the default and of each unit do.
    struct Case {
        const char* name;
        Unit fallbackUnit;
        std::vector<Unit> units;
        int expected;  // -1: the default, else the list position
        const char* line;
    };
    // The fifth case traced: the default is not ready, so the choice starts at the first ready
    // unit with 2, passes by 7 because it is not ready, and moves to 4, list position 2. The sixth
    // shows that an unready default does not compete: its 9 loses to a ready 1. It is used only
    // when no unit is ready, and then answers FAIL.
    const Case cases[] = {
        {"two ready units of equal eCPM: the first",
         {3, false},
         {{5, true}, {5, true}},
         0,
         "REWARD Show Best Ecpm: 5"},
        {"a better unit beats a ready default",
         {3, true},
         {{5, true}, {5, true}},
         0,
         "REWARD Show Best Ecpm: 5"},
        {"an equal unit does not beat a ready default",
         {5, true},
         {{5, true}},
         -1,
         "REWARD Show Best Ecpm: 5"},
        {"nothing ready: the default is asked",
         {3, false},
         {{5, false}, {9, false}},
         -1,
         "REWARD Show Best Ecpm: 3"},
        {"a better unit that is not ready is passed by",
         {1, false},
         {{2, true}, {7, false}, {4, true}},
         2,
         "REWARD Show Best Ecpm: 4"},
        {"the first ready unit, even below the unready default",
         {9, false},
         {{1, true}},
         0,
         "REWARD Show Best Ecpm: 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Log::ClearRing();
        ScriptedAds fallbackUnit("default", c.fallbackUnit.ecpm);
        fallbackUnit.loaded = c.fallbackUnit.loaded;
        std::vector<ScriptedAds> units;
        for (const Unit& unit : c.units) {
            units.emplace_back("unit", unit.ecpm);
            units.back().loaded = unit.loaded;
        }
        std::vector<IAdsService*> list;
        // Pointers are taken only once the vector is full, because growing it moves the units and
        // would leave earlier pointers dangling.
        for (ScriptedAds& unit : units)
            list.push_back(&unit);
        EcpmAdsModule module(runner, fallbackUnit, list);
        module.SetUseEcpm(AdsEnum::REWARD, true);
        std::vector<AdsEventArgs> answers;
        module.Show(AdsEnum::REWARD, [&](const AdsEventArgs& args) { answers.push_back(args); });
        EXPECT_EQ(fallbackUnit.shows, c.expected == -1 ? 1 : 0);
        for (std::size_t i = 0; i < units.size(); ++i)
            EXPECT_EQ(units[i].shows, static_cast<int>(i) == c.expected ? 1 : 0) << "unit " << i;
        // The scripted services answer inside Show, so no frames need to run first. A second
        // answer would mean that more than one service got the callback.
        ASSERT_EQ(answers.size(), 1u) << "the callback goes to the chosen service";
        EXPECT_EQ(EcpmLines(), std::vector<std::string>{c.line});
    }
}

TEST_F(EcpmAdsModuleTest, OnTheWaterfallClicksHidesAndReadinessReachEveryUnitAndTheDefault) {
    EcpmAdsModule module(runner, fallback, {&first, &second});
    module.SetUseEcpm(AdsEnum::BANNER_BOTTOM, true);
    module.SetOnClick(AdsEnum::BANNER_BOTTOM, [] {});
    module.Hide(AdsEnum::BANNER_BOTTOM);
    for (ScriptedAds* ads : {&fallback, &first, &second}) {
        EXPECT_EQ(ads->clicks, 1);
        EXPECT_EQ(ads->hides, 1);
    }
    // All three are unready here. Making only the last unit ready then shows that the search does
    // not stop at the default or the first unit.
    EXPECT_FALSE(module.IsLoaded(AdsEnum::BANNER_BOTTOM));
    second.loaded = true;
    EXPECT_TRUE(module.IsLoaded(AdsEnum::BANNER_BOTTOM));
}

TEST(EcpmAdsModule, RejectsANullUnit) {
    Engine::HeadlessHost host;
    Runner& runner = host.GetWorld().CreateObject("ads runner").AddComponent<Runner>();
    ScriptedAds fallback("default", 1);
    // The null stands behind a valid entry, so checking only the head of the list would not be
    // enough. The default may itself appear as a unit; that is not what is rejected.
    EXPECT_THROW(EcpmAdsModule(runner, fallback, {&fallback, nullptr}), std::invalid_argument);
}

// ---- over the simulated SDK ------------------------------------------------------------------------

// An ad module of one ad unit that reports the unit's configured eCPM (the module itself reports 0).
class EcpmUnit final : public IAdsService {
public:
    EcpmUnit(EcpmAdConfig config) : m_Config(std::move(config)) {}
    // Separate from construction, so the test can build the whole list first and then start the
    // default and the units in a chosen order.
    void Init() { m_Ads.Init(m_Config.Config, true, true, nullptr); }

    // Counted here, before the call is passed on, so the test can tell which unit the waterfall
    // picked.
    int shows = 0;
    std::string GetInfo(AdsEnum adsType) const override { return m_Ads.GetInfo(adsType); }
    bool IsAcceptGDPR() const override { return m_Ads.IsAcceptGDPR(); }
    void Load(AdsEnum adsType, AdsCallback callback) override { m_Ads.Load(adsType, std::move(callback)); }
    void Show(AdsEnum adsType, AdsCallback callback) override {
        ++shows;
        m_Ads.Show(adsType, std::move(callback));
    }
    void SetOnClick(AdsEnum adsType, std::function<void()> callback) override {
        m_Ads.SetOnClick(adsType, std::move(callback));
    }
    bool IsLoaded(AdsEnum adsType) const override { return m_Ads.IsLoaded(adsType); }
    void Hide(AdsEnum adsType) override { m_Ads.Hide(adsType); }
    double GetEcpm(AdsEnum) const override { return m_Config.Ecpm; }
    float GetBannerHeight() const override { return m_Ads.GetBannerHeight(); }

private:
    // Declared before the ad module and therefore destroyed after it, so the configuration given
    // to Init outlives its user.
    EcpmAdConfig m_Config;
    ApplovinModule m_Ads;
};

// Fills only the Android ids, and of those only the interstitial one, which the sorting test reads
// back. A test that loads such a unit through the SDK has to select the Android platform and use
// INTERSTITIAL.
EcpmAdConfig Unit(const std::string& id, double ecpm) {
    EcpmAdConfig config;
    config.Config.android = {"sdk-key", id, "", ""};
    config.Ecpm = ecpm;
    return config;
}

TEST_F(EcpmAdsModuleTest, OverTheSdkTheWaterfallStopsAtTheBestUnitThatFillsAndShowsIt) {
    // Platform, latencies and fill rates are set before any unit is initialised, so the SDK starts
    // with them.
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
    Engine::Settings::Set("sdk.ads.init_latency", "0.5");
    Engine::Settings::Set("sdk.ads.load_latency", "1");
    Engine::Settings::Set("sdk.ads.interstitial_seconds", "2");
    Engine::Settings::Set("sdk.ads.interstitial_close_after", "1");
    Engine::Settings::Set("sdk.ads.auto_close", "1");
    // The best unit never fills, the next two always do; the default does not fill either.
    const struct {
        const char* id;
        const char* fillRate;
    } fills[] = {{"unit-a", "0"}, {"unit-b", "1"}, {"unit-c", "1"}, {"unit-default", "0"}};
    for (const auto& fill : fills)
        Engine::Settings::Set(std::string("sdk.ads.unit.") + fill.id + ".fill_rate", fill.fillRate);

    ServicesConfig config;
    // Deliberately out of order: the waterfall turns it into unit-a (8), unit-b (5), unit-c (2),
    // and the indexes into units below follow that order.
    config.EcpmAds = {Unit("unit-c", 2), Unit("unit-a", 8), Unit("unit-b", 5)};
    std::vector<std::unique_ptr<EcpmUnit>> units;
    std::vector<IAdsService*> list;
    for (const EcpmAdConfig& unit : config.GetEcpmAdsWaterfall()) {
        // Each unit has its own allocation, so the pointer put in the list on the next line stays
        // valid while the vector grows.
        units.push_back(std::make_unique<EcpmUnit>(unit));
        list.push_back(units.back().get());
    }
    EcpmUnit fallbackUnit(Unit("unit-default", 1));
    fallbackUnit.Init();
    for (auto& unit : units)
        unit->Init();
    // 36 frames, just past the initialisation latency of 0.5 s. The assertion keeps a late start
    // from being mistaken for a unit that does not fill.
    RunSeconds(0.6);
    ASSERT_TRUE(Engine::AdMediationSdk::Current().IsInitialized());

    EcpmAdsModule module(runner, fallbackUnit, list);
    module.SetUseEcpm(AdsEnum::INTERSTITIAL, true);
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    // unit-a is asked at once and never fills; unit-b is asked at 2.5 s and, with a load latency
    // of 1 s, is ready at about 3.5 s, before unit-c's turn at 5 s. The rest of the time lets
    // unit-a's retries run out.
    RunSeconds(8);
    EXPECT_FALSE(module.IsLoadTaskRunning());
    auto& sdk = Engine::AdMediationSdk::Current();
    EXPECT_EQ(sdk.LoadRequestCount("unit-a"), 4) << "one load and the ad module's three retries";
    EXPECT_EQ(sdk.LoadRequestCount("unit-b"), 1);
    EXPECT_EQ(sdk.LoadRequestCount("unit-c"), 0) << "the task ended once unit-b was ready";
    EXPECT_EQ(EcpmLines(),
              (std::vector<std::string>{"INTERSTITIAL Load ads ecpm:8", "INTERSTITIAL Load ads ecpm:5",
                                        "INTERSTITIAL Already Loaded ads ecpm: 5"}));
    ASSERT_TRUE(module.IsLoaded(AdsEnum::INTERSTITIAL));

    std::vector<AdsEventArgs> answers;
    module.Show(AdsEnum::INTERSTITIAL, [&](const AdsEventArgs& args) { answers.push_back(args); });
    EXPECT_EQ(units[1]->shows, 1) << "unit-b, the only ready one, shows";
    // Here the answer comes later, not inside Show as with the scripted services. Three seconds
    // exceed the ad's full length of 2 s, and it is set to close by itself.
    RunSeconds(3);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].isSuccess);
    // The settings are global to the process; left in place, these latencies and fill rates would
    // carry over into later tests.
    Engine::Settings::Clear();
}

// ---- the configured waterfall ----------------------------------------------------------------------

TEST(EcpmAdsWaterfall, SortsTheConfiguredUnitsInPlaceBestFirstOnce) {
    struct Case {
        std::vector<double> ecpms;
        std::vector<std::string> ids;
        std::vector<std::string> expected;
    };
    // In the second case 7 changes places with the first 5, which turns a, b, c into c, b, a. A
    // stable sort would give c, a, b, so replacing the sort with one would change the order in
    // which equal units are asked.
    const Case cases[] = {
        {{1, 3, 2}, {"a", "b", "c"}, {"b", "c", "a"}},
        // Equal units are never swapped with each other directly, but a swap past them can reorder them.
        {{5, 5, 7}, {"a", "b", "c"}, {"c", "b", "a"}},
        {{4, 4}, {"a", "b"}, {"a", "b"}},
        {{}, {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh configuration for each case, since one object keeps its first waterfall and
        // would return it for every later case.
        ServicesConfig config;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            config.EcpmAds.push_back(Unit(c.ids[i], c.ecpms[i]));
        std::vector<std::string> waterfall, configured;
        // This call does the sorting, so it has to come before the configured list is read below.
        for (const auto& unit : config.GetEcpmAdsWaterfall())
            waterfall.push_back(unit.Config.android.interstitialID);
        for (const auto& unit : config.EcpmAds)
            configured.push_back(unit.Config.android.interstitialID);
        EXPECT_EQ(waterfall, c.expected);
        EXPECT_EQ(configured, c.expected) << "the configured list is sorted in place";
    }

    ServicesConfig config;
    config.EcpmAds = {Unit("a", 1), Unit("b", 3)};
    config.GetEcpmAdsWaterfall();
    // Added after the first call, so even the highest eCPM of 9 does not get in: the waterfall
    // keeps its two units with b in front. Units must be configured before the waterfall is first
    // requested.
    config.EcpmAds.push_back(Unit("c", 9));
    ASSERT_EQ(config.GetEcpmAdsWaterfall().size(), 2u) << "later calls return the kept waterfall";
    EXPECT_EQ(config.GetEcpmAdsWaterfall()[0].Config.android.interstitialID, "b");
}

}  // namespace
