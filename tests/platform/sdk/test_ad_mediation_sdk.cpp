// The simulated ad-mediation SDK: start-up, loads by fill rate and error code, the full-screen overlay
// and its close button, banners.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/sdk/AdMediationSdk.h"

using namespace Engine;

namespace {

// What the SDK said, as text lines: "<notification> <ad unit> [detail]".
struct Heard {
    std::vector<std::string> lines;
    // Subscriptions are tied to this token, and handlers are skipped once it has expired. It is
    // declared after `lines`, so it ends before the list that the handlers write to.
    std::shared_ptr<int> lifetime = std::make_shared<int>(0);

    // The three helpers build one handler per notification. They keep only the pointer to the
    // label, which is fine for string literals but not for a temporary string. They also capture
    // `this`, so a `Heard` must stay where it is once it listens.
    void Listen(AdMediationSdk& sdk) {
        auto ad = [this](const char* what) {
            return [this, what](const std::string& id, const AdMediationAdInfo& info) {
                // Revenue is added only when it is above zero. With an eCPM of 12 one ad earns 12
                // / 1000, written as "0.012000"; with the fixture's eCPM of 0 the line ends at the
                // ad unit.
                lines.push_back(info.revenue > 0 ? fmt::format("{} {} {:f}", what, id, info.revenue)
                                                 : fmt::format("{} {}", what, id));
            };
        };
        auto error = [this](const char* what) {
            return [this, what](const std::string& id, const AdMediationErrorInfo& e) {
                lines.push_back(fmt::format("{} {} {}", what, id, e.code));
            };
        };
        auto display = [this](const char* what) {
            return
                [this, what](const std::string& id, const AdMediationErrorInfo& e, const AdMediationAdInfo&) {
                    lines.push_back(fmt::format("{} {} {}", what, id, e.code));
                };
        };
        sdk.onSdkInitialized.Subscribe(
            lifetime, [this](const AdMediationSdkConfiguration&) { lines.push_back("initialized"); });
        sdk.interstitial.onLoaded.Subscribe(lifetime, ad("inter-loaded"));
        sdk.interstitial.onHidden.Subscribe(lifetime, ad("inter-hidden"));
        sdk.interstitial.onLoadFailed.Subscribe(lifetime, error("inter-load-failed"));
        sdk.interstitial.onDisplayFailed.Subscribe(lifetime, display("inter-display-failed"));
        sdk.rewarded.onLoaded.Subscribe(lifetime, ad("rewarded-loaded"));
        sdk.rewarded.onHidden.Subscribe(lifetime, ad("rewarded-hidden"));
        sdk.rewarded.onLoadFailed.Subscribe(lifetime, error("rewarded-load-failed"));
        sdk.rewarded.onDisplayFailed.Subscribe(lifetime, display("rewarded-display-failed"));
        sdk.rewarded.onReceivedReward.Subscribe(
            lifetime,
            [this](const std::string& id, const AdMediationReward& reward, const AdMediationAdInfo&) {
                lines.push_back("reward " + id + " " + reward.label + " " + std::to_string(reward.amount));
            });
        sdk.banner.onLoaded.Subscribe(lifetime, ad("banner-loaded"));
        sdk.banner.onClicked.Subscribe(lifetime, ad("banner-clicked"));
        sdk.banner.onExpanded.Subscribe(lifetime, ad("banner-expanded"));
        sdk.banner.onCollapsed.Subscribe(lifetime, ad("banner-collapsed"));
    }
    // Returns the lines and leaves the list empty, so each check sees only what was said since the
    // one before.
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class AdMediationSdkTest : public ::testing::Test {
protected:
    // Fixed latencies and a fill rate of 1 make the results depend on the frame count alone. Tests
    // that need failures or revenue override single keys later.
    void SetUp() override {
        Log::SetConsoleEnabled(false);
        Settings::Set("sdk.ads.init_latency", "1");
        Settings::Set("sdk.ads.load_latency", "2");
        Settings::Set("sdk.ads.fill_rate", "1");
        Settings::Set("sdk.ads.ecpm", "0");
        Settings::Set("sdk.ads.interstitial_seconds", "5");
        Settings::Set("sdk.ads.interstitial_close_after", "3");
        Settings::Set("sdk.ads.rewarded_seconds", "10");
        Settings::Set("sdk.ads.rewarded_close_after", "4");
        heard.Listen(sdk());
    }
    // Settings are global and would otherwise carry over into the next test.
    void TearDown() override {
        Settings::Clear();
        Log::SetConsoleEnabled(true);
    }

    AdMediationSdk& sdk() { return AdMediationSdk::Current(); }
    // Counts 60 frames to the second. The extra frame makes up for the cast cutting off a
    // fraction, so something due after exactly this time has happened on return: one second is 61
    // frames.
    void RunSeconds(double seconds) { host.RunFrames(static_cast<int>(seconds * 60) + 1); }
    // A failed ASSERT in here leaves only this helper, and the calling test runs on.
    void StartSdk() {
        sdk().SetSdkKey("key");
        sdk().InitializeSdk();
        RunSeconds(1);
        ASSERT_EQ(heard.Take(), std::vector<std::string>{"initialized"});
    }
    // Drops what was heard while loading, so a test starts with an empty list and a ready ad.
    void LoadInterstitial(const std::string& id) {
        sdk().LoadInterstitial(id);
        RunSeconds(2);
        heard.Take();
    }
    // Taps are given in screen pixels, while the overlay is laid out on its own canvas.
    static Vector2 OnScreen(float canvasX, float canvasY) {
        return FullScreenAdOverlay::CanvasToScreen({canvasX, canvasY});
    }
    // Derived from the overlay's own rectangle, so the taps follow when the button is moved.
    static Vector2 CloseButtonCentre() {
        const Rect button = FullScreenAdOverlay::kCloseButton;
        return OnScreen(button.x + button.width / 2, button.y + button.height / 2);
    }

    // Declared before `heard`, so it is destroyed after it: by the time the host ends, the expired
    // token keeps late notifications away from the list.
    HeadlessHost host;
    Heard heard;
};

TEST_F(AdMediationSdkTest, TheInitialisedNotificationFollowsTheLatencyAndNeedsAnSdkKey) {
    // Three seconds are well past the latency of one, so the silence comes from the missing key
    // and not from a start still under way. The refused call does not block the later one.
    sdk().InitializeSdk();
    RunSeconds(3);
    EXPECT_FALSE(sdk().IsInitialized()) << "no SDK key";
    EXPECT_TRUE(heard.Take().empty());

    sdk().SetSdkKey("key");
    sdk().InitializeSdk();
    sdk().InitializeSdk();  // a second start does nothing
    // 50 frames are short of the 60 that one second takes; the 13 frames of the next run bring the
    // total to 63. The single line heard shows that the second start did not add another
    // notification.
    host.RunFrames(50);
    EXPECT_FALSE(sdk().IsInitialized());
    RunSeconds(0.2);
    EXPECT_TRUE(sdk().IsInitialized());
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"initialized"});
}

// A refused call is silent: no load or display failure is raised, and the banner is not created
// either. Code waiting for a failure notification would wait forever.
TEST_F(AdMediationSdkTest, CallsBeforeInitialisationAreRefused) {
    sdk().LoadInterstitial("inter");
    sdk().ShowRewardedAd("reward");
    sdk().CreateBanner("banner", BannerPosition::BottomCenter);
    RunSeconds(3);
    EXPECT_TRUE(heard.Take().empty());
    EXPECT_EQ(sdk().FindBanner("banner"), nullptr);
}

TEST_F(AdMediationSdkTest, EachAdUnitHasItsOwnFillRateAndEcpm) {
    StartSdk();
    // Keys with an ad unit in them override the general ones for that unit only. They are set
    // after the start, which shows that they need not be in place before it.
    Settings::Set("sdk.ads.unit.rich.ecpm", "12");
    Settings::Set("sdk.ads.unit.empty.fill_rate", "0");
    Settings::Set("sdk.ads.unit.slow.load_latency", "5");
    Settings::Set("sdk.ads.load_error_codes", "-1009");
    sdk().LoadInterstitial("rich");
    sdk().LoadInterstitial("rich");  // already loading: ignored
    sdk().LoadRewardedAd("empty");
    sdk().LoadInterstitial("slow");
    // The count is of calls, including the one that was ignored.
    EXPECT_EQ(sdk().LoadRequestCount("rich"), 2);
    RunSeconds(2);
    EXPECT_EQ(heard.Take(),
              (std::vector<std::string>{"inter-loaded rich 0.012000", "rewarded-load-failed empty -1009"}));
    EXPECT_TRUE(sdk().IsInterstitialReady("rich"));
    EXPECT_FALSE(sdk().IsRewardedAdReady("empty"));
    // The two runs add up to 121 + 181 = 302 frames, just past the 300 of the slow unit's five
    // seconds.
    RunSeconds(3);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"inter-loaded slow"});

    // No frame is stepped before the check: an ad that is already ready is announced inside the
    // call, without the latency.
    sdk().LoadInterstitial("rich");  // ready: says loaded again at once
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"inter-loaded rich 0.012000"});
}

TEST_F(AdMediationSdkTest, FailedLoadsPickTheirCodeFromTheSettingAndFollowTheFillRate) {
    StartSdk();
    Settings::Set("sdk.ads.fill_rate", "0.5");
    Settings::Set("sdk.ads.load_error_codes", "204, -1009");
    int filled = 0, noFill = 0, offline = 0;
    // Each round waits out the latency, so one load ends in exactly one of the three lines. The
    // comparisons add 0 or 1 to their counter.
    for (int i = 0; i < 200; ++i) {
        sdk().LoadRewardedAd("unit");
        RunSeconds(2);
        for (const std::string& line : heard.Take()) {
            filled += line == "rewarded-loaded unit";
            noFill += line == "rewarded-load-failed unit 204";
            offline += line == "rewarded-load-failed unit -1009";
        }
        // A ready ad has to be used up, otherwise the next load would just announce it again
        // instead of drawing a new result.
        if (sdk().IsRewardedAdReady("unit")) {
            sdk().ShowRewardedAd("unit");
            sdk().ShowingAd()->Close();
            host.Frame();
            heard.Take();
        }
    }
    EXPECT_EQ(filled + noFill + offline, 200);
    // Half of 200 loads is 100, with a standard deviation of about 7, so limits 30 away leave room
    // for chance. The failures split over two codes, about 50 each, and more than 20 is asked of
    // either.
    EXPECT_GT(filled, 70);
    EXPECT_LT(filled, 130);
    EXPECT_GT(noFill, 20);
    EXPECT_GT(offline, 20);
}

TEST_F(AdMediationSdkTest, TheCloseButtonAppearsAfterItsDelayAndClosesOnATapInsideIt) {
    StartSdk();
    LoadInterstitial("inter");
    sdk().ShowInterstitial("inter");
    // Kept to compare identity: the same pointer later means that the same ad is still up. It must
    // not be followed once the ad has closed.
    FullScreenAdOverlay* overlay = sdk().ShowingAd();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->State().kind, FullScreenAdKind::Interstitial);
    EXPECT_EQ(overlay->State().adUnitId, "inter");
    EXPECT_EQ(overlay->State().closeButton, FullScreenAdOverlay::kCloseButton);
    EXPECT_FALSE(overlay->State().canClose);
    EXPECT_FALSE(sdk().IsInterstitialReady("inter")) << "on screen, no longer ready";

    host.Tap(CloseButtonCentre());  // not there yet
    RunSeconds(3);
    ASSERT_EQ(sdk().ShowingAd(), overlay);
    EXPECT_TRUE(overlay->State().canClose);
    // Five seconds of ad, less three seconds of running and two frames: the extra one from
    // `RunSeconds` and one for the tap before it. That leaves about 1.97, and the tolerance is
    // three frames.
    EXPECT_NEAR(overlay->State().remainingSeconds, 5 - 3 - 2.0 / 60, 0.05);

    host.Tap(OnScreen(540, 960));  // the middle of the ad is not the button
    // Press and release must both fall on the button, so a finger that slides off does not close
    // the ad.
    host.PressPointer(CloseButtonCentre());
    host.Frame();
    host.ReleasePointer(OnScreen(540, 960));  // pressed on it, released elsewhere
    host.Frame();
    EXPECT_EQ(sdk().ShowingAd(), overlay);
    EXPECT_TRUE(heard.Take().empty());

    host.Tap(CloseButtonCentre());
    EXPECT_EQ(sdk().ShowingAd(), nullptr);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"inter-hidden inter"});
    // Showing uses up the load, so a second show without a new one fails at once with -24.
    sdk().ShowInterstitial("inter");  // used up
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"inter-display-failed inter -24"});
}

TEST_F(AdMediationSdkTest, TheCloseButtonMapsToTheTopRightOfAnyScreen) {
    // On a 720 x 1280 screen the canvas is scaled by 2/3; screen y counts from the bottom.
    host.GetWorld().GetScreen().width = 720;
    host.GetWorld().GetScreen().height = 1280;
    // The canvas is 1080 x 1920 with y counted from the top. The point gives x = 1000 * 2/3 =
    // 666.7 and y = 1280 - 110 * 2/3 = 1206.7, near the top right corner. Converting back must
    // return the starting point, since taps go the other way.
    const Vector2 screen = FullScreenAdOverlay::CanvasToScreen({1000, 110});
    EXPECT_NEAR(screen.x, 1000 * 720.0f / 1080, 1e-3);
    EXPECT_NEAR(screen.y, 1280 - 110 * 1280.0f / 1920, 1e-3);
    const Vector2 back = FullScreenAdOverlay::ScreenToCanvas(screen);
    EXPECT_NEAR(back.x, 1000, 1e-3);
    EXPECT_NEAR(back.y, 110, 1e-3);
}

TEST_F(AdMediationSdkTest, ARewardedAdGrantsItsRewardOnlyWhenItPlaysToItsEnd) {
    StartSdk();
    sdk().LoadRewardedAd("reward");
    RunSeconds(2);
    heard.Take();
    sdk().ShowRewardedAd("reward");
    // Long enough for the close button to appear after four seconds, but well short of the ten
    // that earn the reward.
    RunSeconds(4);
    host.Tap(CloseButtonCentre());
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"rewarded-hidden reward"}) << "closed early: no reward";

    sdk().LoadRewardedAd("reward");
    RunSeconds(2);
    heard.Take();
    // Set after the load and before the show, so the reward is not fixed at loading time. With
    // `auto_close` the ad ends by itself and no tap is needed.
    Settings::Set("sdk.ads.reward_label", "gold");
    Settings::Set("sdk.ads.reward_amount", "3");
    Settings::Set("sdk.ads.auto_close", "1");
    sdk().ShowRewardedAd("reward");
    // About 595 frames, just short of the 600 that ten seconds take; the next 13 frames cross the
    // end. The reward is heard before the ad is reported hidden, so a listener knows the result
    // when the game returns.
    RunSeconds(9.9);
    EXPECT_TRUE(heard.Take().empty());
    RunSeconds(0.2);
    EXPECT_EQ(heard.Take(), (std::vector<std::string>{"reward reward gold 3", "rewarded-hidden reward"}));
    EXPECT_EQ(sdk().ShowingAd(), nullptr);
}

TEST_F(AdMediationSdkTest, OnlyOneFullScreenAdIsOnScreenAtATime) {
    StartSdk();
    LoadInterstitial("inter");
    sdk().LoadRewardedAd("reward");
    RunSeconds(2);
    heard.Take();
    sdk().ShowInterstitial("inter");
    sdk().ShowRewardedAd("reward");
    // The refused ad fails with -23, unlike the -24 of an ad that is not loaded, and it is not
    // used up.
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"rewarded-display-failed reward -23"});
    EXPECT_TRUE(sdk().IsRewardedAdReady("reward")) << "still ready for later";
}

TEST_F(AdMediationSdkTest, AnOverlayDestroyedFromOutsideCountsAsClosed) {
    StartSdk();
    LoadInterstitial("inter");
    sdk().ShowInterstitial("inter");
    ASSERT_NE(sdk().ShowingAd(), nullptr);
    // Goes round the overlay's own `Close`. The game still has to hear that the ad is gone, or it
    // would stay paused behind it.
    host.GetWorld().DestroyImmediate(sdk().ShowingAd()->GetGameObject());
    host.Frame();
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"inter-hidden inter"});
    // The ad unit must not be stuck as showing: a new load has to make it ready again.
    LoadInterstitial("inter");
    EXPECT_TRUE(sdk().IsInterstitialReady("inter"));
}

TEST_F(AdMediationSdkTest, AnAdOnScreenSurvivesASceneLoad) {
    StartSdk();
    LoadInterstitial("inter");
    sdk().ShowInterstitial("inter");
    // The ad does not belong to the scene, so loading another one neither removes it nor reports
    // it hidden.
    host.LoadScene([] {});
    host.Frame();
    EXPECT_NE(sdk().ShowingAd(), nullptr);
    EXPECT_TRUE(heard.Take().empty());
}

TEST_F(AdMediationSdkTest, ATapOnAVisibleBannerClicksAndExpandsItForAWhile) {
    StartSdk();
    sdk().CreateBanner("banner", BannerPosition::BottomCenter);
    // A banner loads by itself once created and stays hidden until it is shown.
    RunSeconds(2);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"banner-loaded banner"});
    const AdMediationBanner* banner = sdk().FindBanner("banner");
    ASSERT_NE(banner, nullptr);
    ASSERT_EQ(sdk().Banners().size(), 1u);
    EXPECT_EQ(&sdk().Banners()[0], banner);
    // The phone's whole width, 50 dp high at 420 dots per inch, on the bottom edge of the safe area.
    EXPECT_FLOAT_EQ(banner->screenRect.width, 1080);
    // One dp is 1/160 inch, so 50 dp at 420 dpi are 131.25 pixels.
    EXPECT_FLOAT_EQ(banner->screenRect.height, 50 * 420 / 160.0f);
    EXPECT_FLOAT_EQ(banner->screenRect.x, 0);
    EXPECT_FLOAT_EQ(banner->screenRect.y, 0);
    // A narrower window lays it out again at the next frame.
    host.GetWorld().GetScreen().width = 720;
    // The banner is laid out in the safe area, so this is changed together with the screen width.
    host.GetWorld().GetScreen().safeArea.width = 720;
    host.Frame();
    EXPECT_FLOAT_EQ(sdk().FindBanner("banner")->screenRect.width, 720);
    host.GetWorld().GetScreen().width = 1080;
    host.GetWorld().GetScreen().safeArea.width = 1080;
    host.Frame();

    // Screen y counts from the bottom, so 20 lies inside the 131.25 pixels of the banner.
    const Vector2 onBanner{540, 20};
    host.Tap(onBanner);
    EXPECT_TRUE(heard.Take().empty()) << "a hidden banner takes no taps";
    sdk().ShowBanner("banner");
    host.Tap(onBanner);
    EXPECT_EQ(heard.Take(), (std::vector<std::string>{"banner-clicked banner", "banner-expanded banner"}));
    EXPECT_TRUE(sdk().FindBanner("banner")->expanded);
    // No second tap is made: the expanded banner collapses by itself within this time.
    RunSeconds(3);
    EXPECT_EQ(heard.Take(), std::vector<std::string>{"banner-collapsed banner"});
    sdk().HideBanner("banner");
    EXPECT_FALSE(sdk().FindBanner("banner")->visible);
}

TEST(AdMediationSdkScreen, TabletsAreScreensOfAtLeast600DpOnTheirSmallestSide) {
    {
        HeadlessHost phone;  // 1080 px at 420 dpi: 411 dp
        EXPECT_FALSE(AdMediationSdk::Current().IsTablet());
        // The setting overrides the measured size. It is cleared below so that the tablet is
        // judged by its screen alone.
        Settings::Set("sdk.ads.is_tablet", "1");
        EXPECT_TRUE(AdMediationSdk::Current().IsTablet());
        Settings::Clear();
    }
    // 1536 * 160 / 264 is about 930 dp, above the limit of 600; the phone's 1080 * 160 / 420 stays
    // below it.
    HeadlessHost tablet({1536, 2048, 264});  // 930 dp
    EXPECT_TRUE(AdMediationSdk::Current().IsTablet());
}

}  // namespace
