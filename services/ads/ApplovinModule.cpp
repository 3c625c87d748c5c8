/*
 * Turns requests for the ad kinds into calls on the mediation SDK, and the SDK's notifications
 * back into answers for the callers. Init picks the identifiers and starts the SDK; its
 * initialised notification sets m_IsInit, which opens Load, Show and IsLoaded, and subscribes the
 * handlers. For interstitials and rewarded ads, an accepted request leaves its callback in that
 * kind's AdsStateData, and the handlers later update the flags there and answer it. Closing an ad
 * or failing to load one leads back into Load without a callback, through auto-reload or the
 * limited retry, so loading goes on without the caller.
 */
#include "services/ads/ApplovinModule.h"

#include <fmt/format.h>

#include <utility>

#include "platform/core/Application.h"
#include "platform/core/Screen.h"
#include "platform/sdk/AdMediationSdk.h"

namespace Qarn {

namespace {
using Engine::AdMediationAdInfo;
using Engine::AdMediationErrorInfo;
using Engine::AdMediationReward;
using Engine::AdMediationSdk;

// Cuts leading and trailing white space in place and keeps inner blanks. For "  ab " the first
// kept index is 2 and the last is 3, so substr(2, 3 - 2 + 1) leaves "ab".
void Trim(std::string& text) {
    const char* spaces = " \t\r\n\f\v";
    const std::size_t first = text.find_first_not_of(spaces);
    // Blank or empty text needs its own branch: there is no first character to keep, and substr
    // starting at npos would throw.
    if (first == std::string::npos) {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(spaces) - first + 1);
}
}  // namespace

ApplovinModule::ApplovinModule() = default;
ApplovinModule::~ApplovinModule() = default;

// ---- set-up --------------------------------------------------------------------------------------

void ApplovinModule::Init(AdsConfig& adsConfig, bool isAcceptConsent, bool isAutoReload,
                          std::function<void(bool)> afterInitCallback) {
    AdsPlatformConfig& config = Engine::Application::Platform() == Engine::RuntimePlatform::Android
                                    ? adsConfig.android
                                    : adsConfig.ios;
    Trim(config.appID);
    Trim(config.interstitialID);
    Trim(config.bannerID);
    Trim(config.rewardID);
    // Without a key the SDK is left alone and the callback is not kept, so m_IsInit stays false
    // and every later Load and Show answers FAIL.
    if (!config.appID.empty()) {
        m_AfterInitCallback = std::move(afterInitCallback);
        AdMediationSdk& sdk = AdMediationSdk::Current();
        sdk.SetSdkKey(config.appID);
        sdk.InitializeSdk();
        sdk.onSdkInitialized.Subscribe(m_Lifetime, [this](const auto&) { OnSdkInitialized(); });
    }
    m_IsAutoReload = isAutoReload;
    // Copied after trimming, because the handlers compare these ids with the SDK's text exactly; a
    // stray blank would make them ignore the module's own ads. It is set even without an appID, so
    // GetInfo still gives the ids then.
    m_Config = config;
    m_IsAcceptConsent = isAcceptConsent;
}

void ApplovinModule::OnSdkInitialized() {
    // The SDK says it again to every subscriber when another user starts it later; once is enough here.
    if (m_IsInit)
        return;
    m_IsInit = true;
    // Consent is declared whatever Init was told: the consent dialog is the game's business.
    AdMediationSdk::Current().SetHasUserConsent(true);
    SubscribeBannerEvents();
    InitializeInterstitialAds();
    InitializeRewardedAds();
    // Runs last, so that a load started from this callback finds m_IsInit set and the handlers
    // already subscribed; otherwise its result could go unheard.
    if (m_AfterInitCallback)
        m_AfterInitCallback(true);
}

// Every handler below passes only the notifications about this module's own ad unit of its kind, so
// that several modules can share the one SDK.
template <class Handler>
auto ApplovinModule::OwnUnit(AdsEnum adsType, Handler handle) const {
    // The id is looked up at each notification, not when subscribing. The parameter pack lets one
    // wrapper serve events of different shape: a load event passes on one argument, a display
    // failure two. The captured `this` is valid only while the module lives, which is why each
    // subscription is tied to m_Lifetime.
    return [this, adsType, handle](const std::string& adUnitId, const auto&... details) {
        if (adUnitId == GetInfo(adsType))
            handle(details...);
    };
}

void ApplovinModule::SubscribeBannerEvents() {
    // BANNER_BOTTOM stands for both banner kinds here, since GetInfo gives the same id for either.
    // These events are only logged; no load state hangs on them.
    auto& banner = AdMediationSdk::Current().banner;
    auto log = [this](const char* text) {
        return OwnUnit(AdsEnum::BANNER_BOTTOM,
                       [text](const AdMediationAdInfo&) { AdsStateData::DebugLog(text); });
    };
    banner.onClicked.Subscribe(m_Lifetime, log("BannerAd_OnAdClicked"));
    banner.onLoaded.Subscribe(m_Lifetime, log("BannerAd_OnAdLoaded"));
    banner.onLoadFailed.Subscribe(
        m_Lifetime, OwnUnit(AdsEnum::BANNER_BOTTOM, [](const AdMediationErrorInfo& error) {
            AdsStateData::DebugLog(fmt::format("BannerAd_OnAdFailedToLoad:{}", error.code));
        }));
    banner.onCollapsed.Subscribe(m_Lifetime, log("BannerAd_OnAdCollapsed"));
    banner.onExpanded.Subscribe(m_Lifetime, log("BannerAd_OnAdExpanded"));
}

void ApplovinModule::InitializeInterstitialAds() {
    auto& events = AdMediationSdk::Current().interstitial;
    events.onLoaded.Subscribe(m_Lifetime, OwnUnit(AdsEnum::INTERSTITIAL, [this](const AdMediationAdInfo&) {
                                  AdsStateData::DebugLog("InterstitialAd_OnAdLoaded");
                                  // The flags are settled before the answer: on the main thread
                                  // SafeInvoke runs the callback at once, and a Show called from
                                  // it must already find isLoaded true.
                                  m_FullAdsState.isLoading = false;
                                  m_FullAdsState.isLoaded = true;
                                  Answer(m_FullAdsState.onLoad, AdsEventArgs::DONE);
                              }));
    events.onLoadFailed.Subscribe(
        m_Lifetime, OwnUnit(AdsEnum::INTERSTITIAL, [this](const AdMediationErrorInfo& error) {
            AdsStateData::DebugLog(fmt::format("InterstitialAd_OnAdFailedToLoad : {}", error.code));
            // Must come before the retry below, because Load sends nothing while isLoading is
            // still true.
            m_FullAdsState.Reset();
            Answer(m_FullAdsState.onLoad, AdsEventArgs::FAIL);
            RetryAfterFailedLoad(AdsEnum::INTERSTITIAL);
        }));
    events.onHidden.Subscribe(m_Lifetime, OwnUnit(AdsEnum::INTERSTITIAL, [this](const AdMediationAdInfo&) {
                                  AdsStateData::DebugLog("InterstitialAd_OnAdClosed");
                                  // isLoaded stays true while the ad is on screen and is cleared
                                  // here. Without this the reload below would take the used ad for
                                  // a ready one and request nothing.
                                  m_FullAdsState.Reset();
                                  Answer(m_FullAdsState.onShow, AdsEventArgs::DONE);
                                  if (m_IsAutoReload)
                                      Load(AdsEnum::INTERSTITIAL, nullptr);
                              }));
    events.onDisplayFailed.Subscribe(
        m_Lifetime,
        OwnUnit(AdsEnum::INTERSTITIAL, [this](const AdMediationErrorInfo&, const AdMediationAdInfo&) {
            AdsStateData::DebugLog("InterstitialAd_OnAdFailedToDisplay");
            m_FullAdsState.Reset();
            Answer(m_FullAdsState.onShow, AdsEventArgs::FAIL);
            if (m_IsAutoReload)
                Load(AdsEnum::INTERSTITIAL, nullptr);
        }));
}

void ApplovinModule::InitializeRewardedAds() {
    auto& events = AdMediationSdk::Current().rewarded;
    events.onLoaded.Subscribe(m_Lifetime, OwnUnit(AdsEnum::REWARD, [this](const AdMediationAdInfo&) {
                                  AdsStateData::DebugLog("RewardedAdsView_OnAdLoaded");
                                  m_RewardAdsState.isLoaded = true;
                                  m_RewardAdsState.isLoading = false;
                                  Answer(m_RewardAdsState.onLoad, AdsEventArgs::DONE);
                              }));
    events.onLoadFailed.Subscribe(
        m_Lifetime, OwnUnit(AdsEnum::REWARD, [this](const AdMediationErrorInfo& error) {
            AdsStateData::DebugLog(fmt::format("RewardedAdsView_OnAdFailedToLoad : {}", error.code));
            m_RewardAdsState.Reset();
            Answer(m_RewardAdsState.onLoad, AdsEventArgs::FAIL);
            RetryAfterFailedLoad(AdsEnum::REWARD);
        }));
    events.onReceivedReward.Subscribe(
        m_Lifetime, OwnUnit(AdsEnum::REWARD, [this](const AdMediationReward&, const AdMediationAdInfo&) {
            // This is the only answer that carries a reward. The load flags are left alone, as the
            // ad is not closed yet; onHidden clears them.
            Answer(m_RewardAdsState.onShow, AdsEventArgs::DONE_NO_SKIP);
        }));
    events.onDisplayFailed.Subscribe(
        m_Lifetime,
        OwnUnit(AdsEnum::REWARD, [this](const AdMediationErrorInfo& error, const AdMediationAdInfo&) {
            AdsStateData::DebugLog(fmt::format("RewardedAdsView_OnAdFailedToShow : {}", error.code));
            m_RewardAdsState.Reset();
            Answer(m_RewardAdsState.onShow, AdsEventArgs::FAIL);
        }));
    // Closing before the reward answers nobody: onShow waits for the next Show to replace it.
    events.onHidden.Subscribe(m_Lifetime, OwnUnit(AdsEnum::REWARD, [this](const AdMediationAdInfo&) {
                                  AdsStateData::DebugLog("RewardedAdsView_OnAdClosed");
                                  // Clears the flags first, so that the reload is really sent. The
                                  // show callback is not touched: if the reward was earned, Answer
                                  // has already emptied it.
                                  m_RewardAdsState.Reset();
                                  if (m_IsAutoReload)
                                      Load(AdsEnum::REWARD, nullptr);
                              }));
}

// A successful load does not restore the retries; apart from this method the two counts only grow.
void ApplovinModule::ResetLoadCount() {
    m_LoadFullAdCount = 0;
    m_LoadRewardCount = 0;
}

void ApplovinModule::Answer(AdsCallback& callback, const AdsEventArgs& result) {
    // Taking the callback out also means one request is answered at most once: a further
    // notification finds an empty callback, which SafeInvoke skips.
    AdsCallback answered = std::exchange(callback, nullptr);
    AdsStateData::SafeInvoke(answered, result);
}

void ApplovinModule::RetryAfterFailedLoad(AdsEnum adsType) {
    const bool isInterstitial = adsType == AdsEnum::INTERSTITIAL;
    int& count = isInterstitial ? m_LoadFullAdCount : m_LoadRewardCount;
    // The count is tested before it is raised: failures at 0, 1 and 2 each start a retry and leave
    // 1, 2 and 3; the next failure finds 3 and stops. The limit matters because each retry follows
    // at once, and a lasting failure would otherwise repeat without end.
    if (count > 2)
        return;
    ++count;
    AdsStateData::DebugLog(fmt::format(
        "{}{}",
        isInterstitial ? "Reload full ad after failed to load:" : "Reload reward after failed to load:",
        count));
    Load(adsType, nullptr);
}

// ---- IAdsService ---------------------------------------------------------------------------------

std::string ApplovinModule::GetInfo(AdsEnum adsType) const {
    // Answers from the stored configuration whether or not the SDK is initialised.
    if (IsBanner(adsType))
        return m_Config ? m_Config->bannerID : std::string();
    if (adsType == AdsEnum::INTERSTITIAL)
        return m_Config ? m_Config->interstitialID : std::string();
    if (adsType == AdsEnum::REWARD)
        return m_Config ? m_Config->rewardID : std::string();
    return "ApplovinAds";
}

void ApplovinModule::Load(AdsEnum adsType, AdsCallback loadCallback) {
    // A load asked for too early fails at once and is not remembered; the caller has to ask again
    // after initialisation.
    if (!m_IsInit) {
        AdsStateData::SafeInvoke(loadCallback, AdsEventArgs::FAIL);
        return;
    }
    AdMediationSdk& sdk = AdMediationSdk::Current();
    if (IsBanner(adsType)) {
        if (m_Config->bannerID.empty()) {
            AdsStateData::SafeInvoke(loadCallback, AdsEventArgs::FAIL_NO_ID);
            return;
        }
        // The position is fixed by the kind passed here. DONE below means only that creation was
        // requested: whether the banner fills is reported later to the logging handlers, not to
        // this callback.
        sdk.CreateBanner(m_Config->bannerID, adsType == AdsEnum::BANNER_TOP
                                                 ? Engine::BannerPosition::TopCenter
                                                 : Engine::BannerPosition::BottomCenter);
        AdsStateData::SafeInvoke(loadCallback, AdsEventArgs::DONE);
        return;
    }
    if (adsType == AdsEnum::INTERSTITIAL) {
        if (m_Config->interstitialID.empty()) {
            AdsStateData::SafeInvoke(loadCallback, AdsEventArgs::FAIL_NO_ID);
            return;
        }
        // The newest callback is the one the pending load answers.
        m_FullAdsState.onLoad = loadCallback;
        // A request is already with the SDK, so no second one is sent; an earlier caller's waiting
        // callback has just been replaced and will not be answered.
        if (m_FullAdsState.isLoading)
            return;
        if (m_FullAdsState.isLoaded) {
            AdsStateData::SafeInvoke(loadCallback, AdsEventArgs::DONE);
            return;
        }
        // Marked before the SDK call, so that anything the SDK reports about this request is
        // applied on top of these values and not overwritten by them.
        m_FullAdsState.isLoading = true;
        m_FullAdsState.isLoaded = false;
        sdk.LoadInterstitial(m_Config->interstitialID);
        return;
    }
    if (adsType == AdsEnum::REWARD) {
        if (m_Config->rewardID.empty()) {
            AdsStateData::SafeInvoke(loadCallback, AdsEventArgs::FAIL_NO_ID);
            return;
        }
        m_RewardAdsState.onLoad = std::move(loadCallback);
        if (m_RewardAdsState.isLoading || m_RewardAdsState.isLoaded)
            return;
        m_RewardAdsState.isLoading = true;
        m_RewardAdsState.isLoaded = false;
        sdk.LoadRewardedAd(m_Config->rewardID);
    }
}

void ApplovinModule::Show(AdsEnum adsType, AdsCallback showCallback) {
    if (!m_IsInit) {
        AdsStateData::SafeInvoke(showCallback, AdsEventArgs::FAIL);
        return;
    }
    AdMediationSdk& sdk = AdMediationSdk::Current();
    if (IsBanner(adsType)) {
        // Answered DONE straight away, without waiting for any word from the SDK that the banner
        // is visible.
        sdk.ShowBanner(m_Config->bannerID);
        AdsStateData::SafeInvoke(showCallback, AdsEventArgs::DONE);
        return;
    }
    if (adsType == AdsEnum::INTERSTITIAL) {
        if (!m_FullAdsState.isLoaded) {
            AdsStateData::SafeInvoke(showCallback, AdsEventArgs::FAIL);
            return;
        }
        // Stored before the SDK call, so that a notification finds it. The answer comes when the
        // ad closes (DONE) or fails to display (FAIL), not when it opens.
        m_FullAdsState.onShow = std::move(showCallback);
        sdk.ShowInterstitial(m_Config->interstitialID);
        return;
    }
    if (adsType == AdsEnum::REWARD) {
        if (!m_RewardAdsState.isLoaded) {
            AdsStateData::SafeInvoke(showCallback, AdsEventArgs::FAIL_NOT_LOADED);
            return;
        }
        // Answered by the reward or by a display failure. isLoaded is not cleared here; the
        // closing or failure handler does that.
        m_RewardAdsState.onShow = std::move(showCallback);
        sdk.ShowRewardedAd(m_Config->rewardID);
    }
}

bool ApplovinModule::IsLoaded(AdsEnum adsType) const {
    if (!m_IsInit)
        return false;
    // Banners have no load state of their own, so once initialised they count as loaded even if
    // none was created.
    if (IsBanner(adsType))
        return true;
    if (adsType == AdsEnum::INTERSTITIAL)
        return m_FullAdsState.isLoaded;
    if (adsType == AdsEnum::REWARD)
        return m_RewardAdsState.isLoaded;
    return false;
}

void ApplovinModule::Hide(AdsEnum adsType) {
    if (IsBanner(adsType) && m_IsInit)
        AdMediationSdk::Current().HideBanner(m_Config->bannerID);
}

float ApplovinModule::GetBannerHeight() const {
    // At 320 dots per inch a phone gives 320 / 160 x 50 = 100 and a tablet 320 / 160 x 90 = 180.
    return Engine::Screen::Dpi() / 160.0f * (AdMediationSdk::Current().IsTablet() ? 90.0f : 50.0f);
}

}  // namespace Qarn
