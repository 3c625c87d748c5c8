// The ad module driven through the simulated ad-mediation SDK on the headless host's virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadDispatcher.h"
#include "platform/core/Settings.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/sdk/AdMediationSdk.h"
#include "services/ads/ApplovinModule.h"

using namespace Qarn;
using Engine::AdMediationSdk;
using Engine::Settings;

namespace {

// Every outcome a callback was given, in order.
struct Answers {
    std::vector<AdsEventArgs> got;
    // The lambda keeps a pointer to this object, so an Answers must stay in place, neither moved
    // nor copied, for as long as a frame may still run. A test may end while the module holds such
    // a callback, because no frames run after the test body.
    AdsCallback Callback() {
        return [this](const AdsEventArgs& args) { got.push_back(args); };
    }
};

// Compares all three fields, so two outcomes that differ only in their message or their skip flag
// still count as different.
bool Same(const AdsEventArgs& a, const AdsEventArgs& b) {
    return a.isSuccess == b.isSuccess && a.isSkip == b.isSkip && a.message == b.message;
}

// Both platform records are filled with different texts, so a test that reads an id can tell which
// record it came from. Tests change single fields of the returned copy before handing it to Init.
AdsConfig Config() {
    AdsConfig config;
    config.android = {"sdk-key", "inter-unit", "banner-unit", "reward-unit"};
    config.ios = {"ios-key", "ios-inter", "ios-banner", "ios-reward"};
    return config;
}

class ApplovinModuleTest : public ::testing::Test {
protected:
    // The latencies are whole or half seconds of virtual time, and the tests run a little past
    // them: 0.6 for the start of the SDK, 1.1 for a load. A fill rate of 1 makes loads succeed
    // unless a test lowers it.
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Log::ClearRing();
        Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
        Settings::Set("sdk.ads.init_latency", "0.5");
        Settings::Set("sdk.ads.load_latency", "1");
        Settings::Set("sdk.ads.fill_rate", "1");
        Settings::Set("sdk.ads.interstitial_seconds", "5");
        Settings::Set("sdk.ads.interstitial_close_after", "3");
        Settings::Set("sdk.ads.rewarded_seconds", "10");
        Settings::Set("sdk.ads.rewarded_close_after", "2");
    }
    void TearDown() override {
        Settings::Clear();
        Engine::Log::SetConsoleEnabled(true);
    }

    // Turns virtual seconds into frames at 60 to the second. The extra frame makes up for the
    // truncation and carries the clock past a deadline that falls exactly on the boundary: 0.6
    // gives 36 + 1 = 37 frames.
    void RunSeconds(double seconds) { host.RunFrames(static_cast<int>(seconds * 60) + 1); }

    /// Init with the test configuration and wait until the SDK is up.
    void InitAndWait() {
        config = Config();
        module.Init(config, false, true, [this](bool ok) { afterInit.push_back(ok); });
        RunSeconds(0.6);
        // Comparing the whole vector checks two things at once: the answer was true, and it came
        // exactly once. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(afterInit, std::vector<bool>{true});
    }

    // Counts the requests that reached the SDK, not the calls to the module's Load. The difference
    // between the two is how the tests see that the module answered by itself.
    int Loads(const std::string& unit) { return sdk().LoadRequestCount(unit); }
    AdMediationSdk& sdk() { return AdMediationSdk::Current(); }

    // Counts exact matches of the whole message, so a text with a number or an error code at its
    // end must be given in full. SetUp clears the ring, so earlier tests add nothing.
    static int Logged(const std::string& message) {
        const auto& ring = Engine::Log::Ring();
        return static_cast<int>(std::count_if(ring.begin(), ring.end(),
                                              [&](const auto& entry) { return entry.message == message; }));
    }

    // Taps the middle of the close button. The button's rectangle is in canvas units while Tap
    // wants screen coordinates, hence the conversion. The tap is sent whether or not the button is
    // there, which lets a test tap too early.
    void TapClose() {
        const Engine::Rect button = Engine::FullScreenAdOverlay::kCloseButton;
        host.Tap(Engine::FullScreenAdOverlay::CanvasToScreen(
            {button.x + button.width / 2, button.y + button.height / 2}));
    }

    // Declared before the module, so it is built first and destroyed last: the module never
    // outlives the host it runs on.
    Engine::HeadlessHost host;
    ApplovinModule module;
    AdsConfig config;
    // Gets one entry for each call of the init callback, so an empty vector means that Init has
    // not answered yet.
    std::vector<bool> afterInit;
};

TEST_F(ApplovinModuleTest, BeforeTheSdkIsUpEveryLoadAndShowFails) {
    config = Config();
    module.Init(config, false, true, [this](bool ok) { afterInit.push_back(ok); });
    Answers answers;
    // No frame has run since Init, so the SDK is still inside its 0.5 second start. Three kinds
    // with one load and one show each make the six answers expected below.
    for (AdsEnum kind : {AdsEnum::BANNER_BOTTOM, AdsEnum::INTERSTITIAL, AdsEnum::REWARD}) {
        module.Load(kind, answers.Callback());
        module.Show(kind, answers.Callback());
        EXPECT_FALSE(module.IsLoaded(kind));
    }
    ASSERT_EQ(answers.got.size(), 6u);
    for (const auto& got : answers.got)
        EXPECT_TRUE(Same(got, AdsEventArgs::FAIL));
    // The failures came from the module itself; nothing was passed on to an SDK that is not ready.
    EXPECT_EQ(Loads("inter-unit"), 0);
    EXPECT_TRUE(afterInit.empty());

    RunSeconds(0.6);
    EXPECT_EQ(afterInit, std::vector<bool>{true});
    EXPECT_TRUE(sdk().HasUserConsent()) << "consent is declared whatever Init was told";
    // IsAcceptGDPR repeats the flag given to Init, false here, while the SDK is told of consent
    // all the same. The two must not be taken for one value.
    EXPECT_FALSE(module.IsAcceptGDPR());
    // A banner counts as loaded as soon as the SDK is up, without a Load call. An interstitial
    // needs a finished load first.
    EXPECT_TRUE(module.IsLoaded(AdsEnum::BANNER_TOP));
    EXPECT_FALSE(module.IsLoaded(AdsEnum::INTERSTITIAL));
}

TEST_F(ApplovinModuleTest, WithoutAnSdkKeyTheModuleStaysUninitialisedForTheWholeRun) {
    config = Config();
    // Blank but not empty: the key is trimmed before it is checked, so spaces alone count as no
    // key.
    config.android.appID = "   ";
    module.Init(config, true, true, [this](bool ok) { afterInit.push_back(ok); });
    // Six times the start latency, so a start that was merely late would show. The init callback
    // is not called with false either; a caller that waits for it hears nothing.
    RunSeconds(3);
    Answers answers;
    module.Load(AdsEnum::INTERSTITIAL, answers.Callback());
    module.Show(AdsEnum::REWARD, answers.Callback());
    EXPECT_TRUE(afterInit.empty());
    EXPECT_FALSE(sdk().IsInitialized());
    ASSERT_EQ(answers.got.size(), 2u);
    EXPECT_TRUE(Same(answers.got[0], AdsEventArgs::FAIL));
    EXPECT_TRUE(Same(answers.got[1], AdsEventArgs::FAIL));
}

TEST_F(ApplovinModuleTest, IdentifiersAreTrimmedAndThePlatformPicksItsRecord) {
    config = Config();
    // Spaces, a tab and a newline, in front, behind and on both sides, so that trimming only one
    // end or only spaces would fail.
    config.android = {"  sdk-key\t", " inter-unit ", "banner-unit  ", "\nreward-unit"};
    // The init callback may be null; the SDK still comes up, as the end of this part checks.
    module.Init(config, true, true, nullptr);
    EXPECT_EQ(config.android.interstitialID, "inter-unit") << "the trimmed text is written back";
    EXPECT_EQ(module.GetInfo(AdsEnum::INTERSTITIAL), "inter-unit");
    // Both banner positions share one ad unit; the position is not part of the id.
    EXPECT_EQ(module.GetInfo(AdsEnum::BANNER_TOP), "banner-unit");
    EXPECT_EQ(module.GetInfo(AdsEnum::BANNER_BOTTOM), "banner-unit");
    EXPECT_EQ(module.GetInfo(AdsEnum::REWARD), "reward-unit");
    // A value outside the kinds used here gets a fixed text instead of a unit id.
    EXPECT_EQ(module.GetInfo(static_cast<AdsEnum>(7)), "ApplovinAds");
    EXPECT_TRUE(module.IsAcceptGDPR());
    RunSeconds(0.6);
    EXPECT_TRUE(sdk().IsInitialized());

    // The platform is switched before this module's Init, and the ids it reports afterwards come
    // from the ios record.
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhonePlayer);
    ApplovinModule onIos;
    AdsConfig iosConfig = Config();
    onIos.Init(iosConfig, false, true, nullptr);
    EXPECT_EQ(onIos.GetInfo(AdsEnum::REWARD), "ios-reward");
    Engine::Application::SetPlatform(Engine::RuntimePlatform::Android);
}

TEST_F(ApplovinModuleTest, ASecondLoadWhileLoadingMakesNoSdkLoadAndOnlyTheNewestCallbackIsAnswered) {
    InitAndWait();
    Answers first, second;
    module.Load(AdsEnum::INTERSTITIAL, first.Callback());
    // The module holds one callback per kind. This call replaces the first one while the running
    // SDK load is kept, so the single result goes to the second caller and the first is never
    // answered.
    module.Load(AdsEnum::INTERSTITIAL, second.Callback());
    EXPECT_EQ(Loads("inter-unit"), 1);
    RunSeconds(1.1);
    EXPECT_TRUE(first.got.empty());
    ASSERT_EQ(second.got.size(), 1u);
    EXPECT_TRUE(Same(second.got[0], AdsEventArgs::DONE));
    EXPECT_TRUE(module.IsLoaded(AdsEnum::INTERSTITIAL));
    EXPECT_EQ(Logged("InterstitialAd_OnAdLoaded"), 1);
}

TEST_F(ApplovinModuleTest, LoadingWhatIsLoadedAsksNothingOfTheSdk) {
    InitAndWait();
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    module.Load(AdsEnum::REWARD, nullptr);
    // Both loads run side by side, so one wait a little over the one second latency covers them.
    RunSeconds(1.1);
    ASSERT_TRUE(module.IsLoaded(AdsEnum::INTERSTITIAL));
    ASSERT_TRUE(module.IsLoaded(AdsEnum::REWARD));

    Answers interstitial, reward;
    module.Load(AdsEnum::INTERSTITIAL, interstitial.Callback());
    // Unlike the interstitial, this call gives no immediate answer, so a caller that waits for one
    // before showing would wait in vain. IsLoaded is the way to find out.
    module.Load(AdsEnum::REWARD, reward.Callback());
    ASSERT_EQ(interstitial.got.size(), 1u) << "an interstitial answers DONE at once";
    EXPECT_TRUE(Same(interstitial.got[0], AdsEventArgs::DONE));
    EXPECT_TRUE(reward.got.empty()) << "a rewarded ad keeps the callback for the next load that ends";
    EXPECT_EQ(Loads("inter-unit"), 1);
    EXPECT_EQ(Loads("reward-unit"), 1);
}

TEST_F(ApplovinModuleTest, MissingAdUnitIdsAnswerFailNoIdWithoutAskingTheSdk) {
    config = Config();
    // The SDK key stays valid and the SDK comes up, so the answers below are about the missing
    // unit ids and not about a module that has not started.
    config.android.interstitialID = "";
    config.android.rewardID = " ";
    config.android.bannerID = "";
    module.Init(config, false, true, nullptr);
    RunSeconds(0.6);
    Answers answers;
    for (AdsEnum kind : {AdsEnum::BANNER_TOP, AdsEnum::INTERSTITIAL, AdsEnum::REWARD})
        module.Load(kind, answers.Callback());
    ASSERT_EQ(answers.got.size(), 3u);
    for (const auto& got : answers.got)
        EXPECT_TRUE(Same(got, AdsEventArgs::FAIL_NO_ID));
    EXPECT_EQ(Loads(""), 0);
}

TEST_F(ApplovinModuleTest, FailedLoadsAreRetriedThreeTimesInTheWholeRun) {
    InitAndWait();
    // Changed only after the SDK is up; from here on each load fails with the code set below,
    // which turns up again in the log text.
    Settings::Set("sdk.ads.fill_rate", "0");
    Settings::Set("sdk.ads.load_error_codes", "204");
    Answers answers;
    module.Load(AdsEnum::INTERSTITIAL, answers.Callback());
    // Four attempts of one second each end after about four seconds. The fifth second would reveal
    // a fourth retry.
    RunSeconds(5);
    EXPECT_EQ(Loads("inter-unit"), 4) << "the first load and three retries";
    EXPECT_EQ(Logged("InterstitialAd_OnAdFailedToLoad : 204"), 4);
    for (int n : {1, 2, 3})
        EXPECT_EQ(Logged("Reload full ad after failed to load:" + std::to_string(n)), 1);
    EXPECT_EQ(Logged("Reload full ad after failed to load:4"), 0);
    // The callback is used up by the first failure, after about one second, while the module goes
    // on retrying on its own. A FAIL answer therefore does not mean that loading has stopped.
    ASSERT_EQ(answers.got.size(), 1u) << "the first failure answers the caller; retries carry no callback";
    EXPECT_TRUE(Same(answers.got[0], AdsEventArgs::FAIL));
    EXPECT_FALSE(module.IsLoaded(AdsEnum::INTERSTITIAL));

    // A success in between does not give the retries back.
    Settings::Set("sdk.ads.fill_rate", "1");
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    RunSeconds(1.1);
    ASSERT_TRUE(module.IsLoaded(AdsEnum::INTERSTITIAL));
    Settings::Set("sdk.ads.fill_rate", "0");
    // The interstitial's three retries were used above, yet the rewarded ad still makes its first
    // load and three more.
    module.Load(AdsEnum::REWARD, nullptr);
    RunSeconds(5);
    EXPECT_EQ(Loads("reward-unit"), 4) << "each kind has its own three retries";
    EXPECT_EQ(Logged("Reload reward after failed to load:3"), 1);
}

TEST_F(ApplovinModuleTest, AFailureAfterTheRetriesAreSpentIsNotRetried) {
    InitAndWait();
    Settings::Set("sdk.ads.fill_rate", "0");
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    RunSeconds(5);
    ASSERT_EQ(Loads("inter-unit"), 4);
    // The retries are gone, so this load makes one request and stops: 4 + 1 = 5.
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    RunSeconds(5);
    EXPECT_EQ(Loads("inter-unit"), 5);
    // After the reset a failing load again makes four requests, one and three retries: 5 + 4 = 9.
    module.ResetLoadCount();
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    RunSeconds(5);
    EXPECT_EQ(Loads("inter-unit"), 9) << "ResetLoadCount gives three retries again";
}

TEST_F(ApplovinModuleTest, ShowingWhatIsNotLoadedFailsAtOnce) {
    InitAndWait();
    Answers interstitial, reward;
    module.Show(AdsEnum::INTERSTITIAL, interstitial.Callback());
    // The two kinds answer differently when nothing is loaded: the interstitial with the general
    // FAIL, the rewarded ad with FAIL_NOT_LOADED. Callers that compare outcomes depend on this.
    module.Show(AdsEnum::REWARD, reward.Callback());
    ASSERT_EQ(interstitial.got.size(), 1u);
    EXPECT_TRUE(Same(interstitial.got[0], AdsEventArgs::FAIL));
    EXPECT_TRUE(interstitial.got[0].isSkip);
    ASSERT_EQ(reward.got.size(), 1u);
    EXPECT_TRUE(Same(reward.got[0], AdsEventArgs::FAIL_NOT_LOADED));
    EXPECT_EQ(reward.got[0].message, "Empty ads ID");
    EXPECT_EQ(sdk().ShowingAd(), nullptr);
    EXPECT_EQ(Loads("inter-unit"), 0) << "no load is started";
}

TEST_F(ApplovinModuleTest, AClosedInterstitialAnswersDoneAndLoadsTheNextOne) {
    InitAndWait();
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    RunSeconds(1.1);
    Answers shown;
    module.Show(AdsEnum::INTERSTITIAL, shown.Callback());
    // The ad is up as soon as Show returns; no frame is needed in between.
    ASSERT_NE(sdk().ShowingAd(), nullptr);
    EXPECT_EQ(sdk().ShowingAd()->State().kind, Engine::FullScreenAdKind::Interstitial);

    TapClose();  // too early: the close button is not there yet
    EXPECT_NE(sdk().ShowingAd(), nullptr);
    EXPECT_TRUE(shown.got.empty());

    // The close button appears after 3 seconds. This runs 181 frames, one more than those 3
    // seconds take.
    RunSeconds(3);
    TapClose();
    // The tap takes effect inside TapClose: the ad is gone, the caller is answered and the next
    // load is requested before another frame runs.
    EXPECT_EQ(sdk().ShowingAd(), nullptr);
    ASSERT_EQ(shown.got.size(), 1u);
    EXPECT_TRUE(Same(shown.got[0], AdsEventArgs::DONE));
    EXPECT_EQ(Logged("InterstitialAd_OnAdClosed"), 1);
    EXPECT_EQ(Loads("inter-unit"), 2) << "auto-reload after close";
    // The new load has only been requested and takes its own second, so a Show right after the
    // close would fail.
    EXPECT_FALSE(module.IsLoaded(AdsEnum::INTERSTITIAL));
    RunSeconds(1.1);
    EXPECT_TRUE(module.IsLoaded(AdsEnum::INTERSTITIAL));
    EXPECT_EQ(shown.got.size(), 1u) << "answered once";
}

TEST_F(ApplovinModuleTest, ARewardedAdWatchedToItsEndAnswersDoneNoSkipOnceAndReloadsOnClose) {
    InitAndWait();
    module.Load(AdsEnum::REWARD, nullptr);
    RunSeconds(1.1);
    Answers shown;
    module.Show(AdsEnum::REWARD, shown.Callback());
    // One second short of the 10 second reward time. The next step goes just past it.
    RunSeconds(9);
    EXPECT_TRUE(shown.got.empty()) << "the reward comes only at the end";
    RunSeconds(1.1);
    ASSERT_EQ(shown.got.size(), 1u);
    EXPECT_TRUE(Same(shown.got[0], AdsEventArgs::DONE_NO_SKIP));
    EXPECT_FALSE(shown.got[0].isSkip);
    ASSERT_NE(sdk().ShowingAd(), nullptr) << "the ad stays until it is closed";

    // The button has been there since the second second. Closing now sends no second answer; it
    // only requests the next ad.
    TapClose();
    EXPECT_EQ(Logged("RewardedAdsView_OnAdClosed"), 1);
    EXPECT_EQ(shown.got.size(), 1u) << "the close only reloads";
    EXPECT_EQ(Loads("reward-unit"), 2);
}

TEST_F(ApplovinModuleTest, ARewardedAdClosedBeforeTheRewardAnswersNobody) {
    InitAndWait();
    module.Load(AdsEnum::REWARD, nullptr);
    RunSeconds(1.1);
    Answers abandoned;
    module.Show(AdsEnum::REWARD, abandoned.Callback());
    // Three seconds lie between the 2 after which the ad can be closed and the 10 that earn the
    // reward.
    RunSeconds(3);
    TapClose();
    EXPECT_EQ(sdk().ShowingAd(), nullptr);
    // Long enough for the abandoned ad's reward time to pass, in case something still counted it,
    // and for the reload after the close to finish.
    RunSeconds(12);
    EXPECT_TRUE(abandoned.got.empty());
    EXPECT_EQ(Logged("RewardedAdsView_OnAdClosed"), 1);

    // The reloaded ad is shown with a new callback; only that one hears of the reward.
    ASSERT_TRUE(module.IsLoaded(AdsEnum::REWARD));
    // The first callback was never answered, so the module may still hold it. The new Show must
    // replace it, or the reward would reach the wrong caller.
    Answers watched;
    module.Show(AdsEnum::REWARD, watched.Callback());
    RunSeconds(10.1);
    EXPECT_TRUE(abandoned.got.empty());
    ASSERT_EQ(watched.got.size(), 1u);
    EXPECT_TRUE(Same(watched.got[0], AdsEventArgs::DONE_NO_SKIP));
}

TEST_F(ApplovinModuleTest, FailedDisplaysAnswerFailAndOnlyTheInterstitialReloads) {
    InitAndWait();
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    module.Load(AdsEnum::REWARD, nullptr);
    RunSeconds(1.1);
    // Set after both ads have loaded, so that only the display fails. No frames run between the
    // two shows: each one fails and answers within the call.
    Settings::Set("sdk.ads.display_fail_rate", "1");
    Settings::Set("sdk.ads.display_error_code", "-4205");
    Answers interstitial, reward;
    module.Show(AdsEnum::INTERSTITIAL, interstitial.Callback());
    module.Show(AdsEnum::REWARD, reward.Callback());
    ASSERT_EQ(interstitial.got.size(), 1u);
    EXPECT_TRUE(Same(interstitial.got[0], AdsEventArgs::FAIL));
    ASSERT_EQ(reward.got.size(), 1u);
    EXPECT_TRUE(Same(reward.got[0], AdsEventArgs::FAIL));
    EXPECT_EQ(Logged("InterstitialAd_OnAdFailedToDisplay"), 1);
    EXPECT_EQ(Logged("RewardedAdsView_OnAdFailedToShow : -4205"), 1);
    EXPECT_EQ(Loads("inter-unit"), 2);
    EXPECT_EQ(Loads("reward-unit"), 1) << "a failed rewarded display does not reload";
    // The failed display has used up the ad. Since nothing reloads it, the caller must call Load
    // before a rewarded ad can be shown again.
    EXPECT_FALSE(module.IsLoaded(AdsEnum::REWARD));
}

TEST_F(ApplovinModuleTest, TheBannerIsCreatedShownAndHiddenAtItsPosition) {
    InitAndWait();
    Answers loaded, shown;
    module.Load(AdsEnum::BANNER_BOTTOM, loaded.Callback());
    // The banner's answer comes before any frame has run. It means that the banner was created,
    // not that an ad has arrived; that is logged only after the load latency.
    ASSERT_EQ(loaded.got.size(), 1u);
    EXPECT_TRUE(Same(loaded.got[0], AdsEventArgs::DONE));
    const Engine::AdMediationBanner* banner = sdk().FindBanner("banner-unit");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->position, Engine::BannerPosition::BottomCenter);
    EXPECT_FALSE(banner->visible);

    module.Show(AdsEnum::BANNER_BOTTOM, shown.Callback());
    // The banner is looked up again after each call, so the checks do not rely on the earlier
    // pointer still being good.
    EXPECT_TRUE(sdk().FindBanner("banner-unit")->visible);
    ASSERT_EQ(shown.got.size(), 1u);
    EXPECT_TRUE(Same(shown.got[0], AdsEventArgs::DONE));
    module.Hide(AdsEnum::INTERSTITIAL);
    EXPECT_TRUE(sdk().FindBanner("banner-unit")->visible) << "Hide of another kind does nothing";
    module.Hide(AdsEnum::BANNER_BOTTOM);
    EXPECT_FALSE(sdk().FindBanner("banner-unit")->visible);

    // The same unit loaded for the other position moves the existing banner. No frame has run
    // since the first Load, and the two together log only one arrival below.
    module.Load(AdsEnum::BANNER_TOP, nullptr);
    EXPECT_EQ(sdk().FindBanner("banner-unit")->position, Engine::BannerPosition::TopCenter);
    RunSeconds(1.1);
    EXPECT_EQ(Logged("BannerAd_OnAdLoaded"), 1);
}

TEST_F(ApplovinModuleTest, TheBannerHeightFollowsTheDensityAndTheTabletQuery) {
    InitAndWait();  // the headless screen has 420 dots per inch
    Settings::Set("sdk.ads.is_tablet", "0");
    // Density over 160 gives the scale, 420 / 160 = 2.625. Times 50 that is 131.25 pixels on a
    // phone, and times 90 it is 236.25 on a tablet.
    EXPECT_FLOAT_EQ(module.GetBannerHeight(), 420.0f / 160.0f * 50.0f);
    Settings::Set("sdk.ads.is_tablet", "1");
    EXPECT_FLOAT_EQ(module.GetBannerHeight(), 420.0f / 160.0f * 90.0f);
    EXPECT_EQ(module.GetEcpm(AdsEnum::INTERSTITIAL), 0.0);
}

TEST_F(ApplovinModuleTest, ACallbackThatLoadsAgainKeepsItsNewCallback) {
    InitAndWait();
    Settings::Set("sdk.ads.fill_rate", "0");
    // Uses up the retries first, so that the next failure is not followed by a retry of the
    // module's own and the request made in the callback is the only one.
    module.Load(AdsEnum::REWARD, nullptr);
    RunSeconds(5);  // the three retries are spent
    ASSERT_EQ(Loads("reward-unit"), 4);

    // A caller that tries once more from inside its failure answer must hear of that second load.
    Answers again;
    module.Load(AdsEnum::REWARD, [&](const AdsEventArgs& args) {
        ASSERT_FALSE(args.isSuccess);
        Settings::Set("sdk.ads.fill_rate", "1");
        // Runs while the module is still delivering the failure. The module must let go of the old
        // callback before it calls it; clearing it afterwards would wipe out the one stored here.
        module.Load(AdsEnum::REWARD, again.Callback());
    });
    // Two loads in a row, one second each: the fifth request fails, its callback makes the sixth,
    // and that one succeeds.
    RunSeconds(2.2);
    EXPECT_EQ(Loads("reward-unit"), 6);
    ASSERT_EQ(again.got.size(), 1u);
    EXPECT_TRUE(Same(again.got[0], AdsEventArgs::DONE));
}

TEST_F(ApplovinModuleTest, ModulesSharingTheSdkHearOnlyTheirOwnAdUnits) {
    InitAndWait();
    ApplovinModule other;
    AdsConfig otherConfig = Config();
    // Only the interstitial unit differs, so results for that kind can be told apart by their unit
    // id.
    otherConfig.android.interstitialID = "other-inter";
    std::vector<bool> otherInit;
    other.Init(otherConfig, false, true, [&](bool ok) { otherInit.push_back(ok); });
    // One frame is enough because the start latency is already over; the newcomer does not wait
    // another half second.
    host.Frame();  // the SDK is up already: it says so again for the newcomer
    EXPECT_EQ(otherInit, std::vector<bool>{true});
    EXPECT_EQ(afterInit, std::vector<bool>{true}) << "the first module does not start twice";

    // A setting that names the unit wins over the general fill rate, which stays at 1 for the
    // first module.
    Settings::Set("sdk.ads.unit.other-inter.fill_rate", "0");
    module.Load(AdsEnum::INTERSTITIAL, nullptr);
    other.Load(AdsEnum::INTERSTITIAL, nullptr);
    // Time for one result each. The other module's load fails after one second and its first retry
    // is under way; a second retry would come only at about two seconds.
    RunSeconds(1.1);
    EXPECT_TRUE(module.IsLoaded(AdsEnum::INTERSTITIAL));
    EXPECT_FALSE(other.IsLoaded(AdsEnum::INTERSTITIAL));
    EXPECT_EQ(Logged("InterstitialAd_OnAdLoaded"), 1);
    EXPECT_EQ(Logged("Reload full ad after failed to load:1"), 1) << "only the other module retries";
}

TEST_F(ApplovinModuleTest, BeforeTheMainThreadIsKnownNotificationsAndAnswersWaitForThePump) {
    InitAndWait();
    // Another thread claims to be the main one, so that this thread's hand-overs are queued.
    std::thread([] { Engine::MainThreadDispatcher::SetMainThread(); }).join();
    Answers answers;
    module.Load(AdsEnum::INTERSTITIAL, answers.Callback());
    RunSeconds(1.1);
    // An EXPECT and not an ASSERT, so the test always gets to the next line and gives the main
    // thread role back.
    EXPECT_FALSE(module.IsLoaded(AdsEnum::INTERSTITIAL)) << "the loaded notification waits in the queue";
    Engine::MainThreadDispatcher::SetMainThread();
    // The pump delivers the waiting notification on this thread. The answer to the caller then
    // follows directly instead of being queued for another pump.
    Engine::MainThreadDispatcher::Pump();
    EXPECT_TRUE(module.IsLoaded(AdsEnum::INTERSTITIAL));
    ASSERT_EQ(answers.got.size(), 1u) << "answered at once once on the main thread";
    EXPECT_TRUE(Same(answers.got[0], AdsEventArgs::DONE));
}

TEST(AdsConfigJson, TheConfigurationRecordsReadFromTheirAssetForm) {
    // The ios record leaves out three of its fields. They read as empty strings and the parse
    // still succeeds.
    auto config = Engine::Json::FromJson<AdsConfig>(
        R"({"android":{"appID":" key ","interstitialID":"i","bannerID":"b","rewardID":"r"},"ios":{"appID":"k2"}})");
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->android.appID, " key ") << "trimming is the module's job";
    EXPECT_EQ(config->android.rewardID, "r");
    EXPECT_EQ(config->ios.appID, "k2");
    EXPECT_EQ(config->ios.bannerID, "");
    // Writing keeps the empty fields and the order of the record, so the text is longer than what
    // was read.
    EXPECT_EQ(Engine::Json::ToJson(config->ios),
              R"({"appID":"k2","interstitialID":"","bannerID":"","rewardID":""})");
}

}  // namespace
