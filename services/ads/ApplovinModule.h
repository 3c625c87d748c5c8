#pragma once
// The ad service over the phone's ad-mediation SDK (Engine::AdMediationSdk): one banner slot, one
// interstitial and one rewarded ad unit. Until the SDK reports itself initialised every load and show
// answers FAIL. A failed interstitial or rewarded load is retried at once, at most three times per
// kind in the whole run; with auto-reload a closed or failed-to-display interstitial and a closed
// rewarded ad load again at once, so one of each is normally ready.
//
// Callers' callbacks are answered through AdsStateData::SafeInvoke; the SDK's notifications arrive on
// the main thread, and only those about the module's own ad units are heard, so that several modules
// may share the SDK. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/ads/AdsConfig.h"
#include "services/ads/AdsStateData.h"
#include "services/ads/IAdsService.h"

namespace Qarn {

class ApplovinModule final : public IAdsService {
public:
    ApplovinModule();
    ~ApplovinModule() override;

    /// Picks `adsConfig.android` on Android and `adsConfig.ios` elsewhere, trims its four identifiers
    /// (writing the trimmed texts back into `adsConfig`) and, when its appID is not empty, starts the
    /// SDK with it. `afterInitCallback(true)` runs when the SDK is initialised; never without an appID.
    /// Call once, before anything else. `afterInitCallback` may be empty.
    void Init(AdsConfig& adsConfig, bool isAcceptConsent, bool isAutoReload,
              std::function<void(bool)> afterInitCallback);

    /// Subscribe the SDK's interstitial and rewarded notifications (done when the SDK is initialised).
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    /// Gives both kinds their three automatic retries again.
    void ResetLoadCount();
    /// The module's text form, "ApplovinModule".
    std::string ToString() const { return "ApplovinModule"; }

    // IAdsService
    /// The ad-unit id of the kind ("ApplovinAds" for a value outside the enumeration; empty before Init).
    std::string GetInfo(AdsEnum adsType) const override;
    bool IsAcceptGDPR() const override { return m_IsAcceptConsent; }
    void Load(AdsEnum adsType, AdsCallback loadCallback) override;
    void Show(AdsEnum adsType, AdsCallback showCallback) override;
    /// The callback is dropped: banner clicks are only logged.
    void SetOnClick(AdsEnum, std::function<void()>) override {}
    bool IsLoaded(AdsEnum adsType) const override;
    /// Hides the banner (banner kinds, once initialised); nothing for other kinds.
    void Hide(AdsEnum adsType) override;
    double GetEcpm(AdsEnum) const override { return 0; }
    /// Dots per inch / 160 x 50, or x 90 on a tablet.
    float GetBannerHeight() const override;

private:
    void OnSdkInitialized();
    void SubscribeBannerEvents();
    /// Wraps `handle` (taking a notification's arguments after the ad-unit id) into an SDK handler
    /// that passes only notifications about this module's ad unit of `adsType`.
    template <class Handler>
    auto OwnUnit(AdsEnum adsType, Handler handle) const;
    /// Hands `result` to `callback` and clears it (cleared first, so that the callback may store a new one).
    static void Answer(AdsCallback& callback, const AdsEventArgs& result);
    /// The retry rule after a failed load of `adsType`.
    void RetryAfterFailedLoad(AdsEnum adsType);

    std::optional<AdsPlatformConfig> m_Config;
    bool m_IsAutoReload = false;
    bool m_IsAcceptConsent = false;
    bool m_IsInit = false;
    int m_LoadFullAdCount = 0;
    int m_LoadRewardCount = 0;
    AdsStateData m_FullAdsState;
    AdsStateData m_RewardAdsState;
    std::function<void(bool)> m_AfterInitCallback;
    // The SDK's handlers hold this weakly: once the module is gone they are skipped.
    std::shared_ptr<int> m_Lifetime = std::make_shared<int>(0);
};

}  // namespace Qarn
