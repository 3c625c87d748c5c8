#pragma once
// The simulated ad-mediation SDK, one per world. It stands where the phone's mediation SDK stands:
// an SDK key and an initialisation that completes after a latency, user consent, banners created,
// shown and hidden by ad-unit id and position, and interstitial and rewarded ads loaded and shown by
// ad-unit id. Loads end after a latency, filled at a set rate or failed with a 32-bit error code; a
// shown full-screen ad is a FullScreenAdOverlay in the scene, and a rewarded ad grants its reward only
// when it plays to its end. Every notification goes through Engine::MainThreadDispatcher, so it
// reaches its subscribers on the main thread (at once once the main thread is known, else at the
// next pump). Every reward it delivers is appended, once its listeners have run, as a JSON line to
// "ad_events.jsonl" in the data directory (the record a player's support would check against).
//
// Settings (Engine::Settings; "<id>" is an ad-unit id, and a per-unit value wins over the global one):
//   sdk.ads.init_latency              seconds from InitializeSdk to the initialised notification (1)
//   sdk.ads.load_latency              seconds a load takes (2);          sdk.ads.unit.<id>.load_latency
//   sdk.ads.fill_rate                 share of loads that fill, 0..1 (0.9); sdk.ads.unit.<id>.fill_rate
//   sdk.ads.ecpm                      eCPM of a filled ad, in dollars (1); sdk.ads.unit.<id>.ecpm
//   sdk.ads.load_error_codes          comma-separated codes a failed load picks from ("204")
//   sdk.ads.display_fail_rate         share of shows that fail to display, 0..1 (0)
//   sdk.ads.display_error_code        code of such a failure (-4205)
//   sdk.ads.not_ready_error_code      code when showing an ad that is not loaded (-24)
//   sdk.ads.already_showing_error_code code when a full-screen ad is already on screen (-23)
//   sdk.ads.interstitial_seconds      playing time of an interstitial (5)
//   sdk.ads.interstitial_close_after  seconds until its close button appears (3)
//   sdk.ads.rewarded_seconds          playing time of a rewarded ad (15)
//   sdk.ads.rewarded_close_after      seconds until its close button appears (5)
//   sdk.ads.auto_close                1: a full-screen ad closes by itself at its end (0)
//   sdk.ads.reward_label, sdk.ads.reward_amount   the reward a rewarded ad grants ("coins", 1)
//   sdk.ads.banner_expanded_seconds   a clicked banner stays expanded this long (3)
//   sdk.ads.is_tablet                 1 or 0; otherwise decided by the screen (smallest side >= 600 dp)
//   sdk.ads.seed                      seed of the fill and failure draws (the engine's seed)

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/sdk/FullScreenAdOverlay.h"
#include "platform/sdk/JsonLinesSink.h"
#include "platform/sdk/SdkEvent.h"
#include "platform/sdk/SdkTimers.h"

namespace Engine {

enum class BannerPosition { TopCenter, BottomCenter };

/// What a notification says about an ad. `revenue` is the eCPM / 1000 (dollars per impression).
struct AdMediationAdInfo {
    std::string adUnitIdentifier;
    std::string adFormat;  // "BANNER", "INTER", "REWARDED"
    std::string networkName;
    double revenue = 0;
};

struct AdMediationErrorInfo {
    std::int32_t code = 0;
    std::string message;
};

struct AdMediationReward {
    std::string label;
    int amount = 0;
};

struct AdMediationSdkConfiguration {
    bool hasUserConsent = false;
    bool isTablet = false;
};

/// A banner as the renderer draws it. `screenRect` is in screen pixels from the bottom left.
struct AdMediationBanner {
    std::string adUnitId;
    BannerPosition position = BannerPosition::BottomCenter;
    bool loaded = false;
    bool visible = false;
    bool expanded = false;
    Rect screenRect{};
};

class AdMediationSdk final : public WorldSystem {
public:
    static constexpr const char* kSinkFileName = "ad_events.jsonl";

    using AdEvent = SdkEvent<const std::string&, const AdMediationAdInfo&>;
    using ErrorEvent = SdkEvent<const std::string&, const AdMediationErrorInfo&>;
    using DisplayErrorEvent =
        SdkEvent<const std::string&, const AdMediationErrorInfo&, const AdMediationAdInfo&>;
    using RewardEvent = SdkEvent<const std::string&, const AdMediationReward&, const AdMediationAdInfo&>;

    explicit AdMediationSdk(World& world);
    ~AdMediationSdk() override;

    /// The SDK of the current world (created on first use).
    static AdMediationSdk& Current();

    // ---- set-up ----------------------------------------------------------------------------------
    void SetSdkKey(std::string sdkKey);
    /// Starts the initialisation; the initialised notification follows after the init latency. Without
    /// an SDK key it logs an error and never completes. A call while it runs does nothing; a call once
    /// it is done says initialised again at the next update, for a subscriber that came late.
    void InitializeSdk();
    bool IsInitialized() const { return m_Initialized; }
    void SetHasUserConsent(bool consent) { m_HasUserConsent = consent; }
    bool HasUserConsent() const { return m_HasUserConsent; }
    bool IsTablet() const;

    // ---- banners ---------------------------------------------------------------------------------
    /// Creates (or moves) the banner of `adUnitId`, hidden, and starts loading it. Before the SDK is
    /// initialised, and with an empty id, it logs an error and does nothing.
    void CreateBanner(const std::string& adUnitId, BannerPosition position);
    /// Unknown ids are logged at warning level and ignored.
    void ShowBanner(const std::string& adUnitId);
    void HideBanner(const std::string& adUnitId);
    /// The banner of `adUnitId`, or nullptr; valid until the next call that changes banners.
    const AdMediationBanner* FindBanner(const std::string& adUnitId) const;
    /// Every banner created so far, in creation order (for the renderer).
    const std::vector<AdMediationBanner>& Banners() const { return m_Banners; }

    // ---- interstitial and rewarded ads -------------------------------------------------------------
    /// Starts a load that ends in a loaded or load-failed notification. A unit that is loading already
    /// ignores the call; one that is ready says loaded again. Before initialisation, with an empty id
    /// or while the unit's ad is on screen it logs an error and does nothing.
    void LoadInterstitial(const std::string& adUnitId);
    void LoadRewardedAd(const std::string& adUnitId);
    bool IsInterstitialReady(const std::string& adUnitId) const;
    bool IsRewardedAdReady(const std::string& adUnitId) const;
    /// Puts the ready ad on screen, or says failed to display (not ready, another full-screen ad on
    /// screen, or the display failure rate). A shown ad is used up when it closes.
    void ShowInterstitial(const std::string& adUnitId);
    void ShowRewardedAd(const std::string& adUnitId);
    /// The full-screen ad on screen, or nullptr.
    FullScreenAdOverlay* ShowingAd() const { return m_Overlay.Get(); }
    /// Loads asked of a unit (accepted or not) since the SDK was created; for tools and tests.
    int LoadRequestCount(const std::string& adUnitId) const;

    // ---- notifications ---------------------------------------------------------------------------
    SdkEvent<const AdMediationSdkConfiguration&> onSdkInitialized;
    struct BannerEvents {
        AdEvent onClicked, onLoaded, onCollapsed, onExpanded;
        ErrorEvent onLoadFailed;
    } banner;
    struct InterstitialEvents {
        AdEvent onLoaded, onHidden;
        ErrorEvent onLoadFailed;
        DisplayErrorEvent onDisplayFailed;
    } interstitial;
    struct RewardedEvents {
        AdEvent onLoaded, onHidden;
        ErrorEvent onLoadFailed;
        DisplayErrorEvent onDisplayFailed;
        RewardEvent onReceivedReward;
    } rewarded;

private:
    enum class UnitState { Idle, Loading, Ready, Showing };
    struct Unit {
        UnitState state = UnitState::Idle;
        AdMediationAdInfo info;
    };
    struct Format {
        FullScreenAdKind kind;
        const char* name;  // as in AdMediationAdInfo::adFormat
        std::map<std::string, Unit> units;
    };

    bool CheckUsable(const char* operation, const std::string& adUnitId) const;
    void Load(Format& format, const std::string& adUnitId);
    void Show(Format& format, const std::string& adUnitId);
    void EndLoad(Format& format, const std::string& adUnitId);
    void Closed(Format& format, const std::string& adUnitId);
    void EveryFrame();
    void LoadBanner(const std::string& adUnitId);
    AdMediationBanner* Banner(const std::string& adUnitId);
    Rect BannerRect(BannerPosition position) const;
    double Roll();  // uniform in [0, 1)
    double UnitSetting(const std::string& adUnitId, const char* name, double fallback) const;
    std::int32_t PickLoadErrorCode();
    /// Hands `notify` to the main-thread dispatcher; it is dropped if this SDK is gone by then.
    void Notify(std::function<void()> notify);
    Format& FormatOf(FullScreenAdKind kind) {
        return kind == FullScreenAdKind::Rewarded ? m_Rewarded : m_Interstitial;
    }

    World& m_World;
    SdkTimers m_Timers;
    std::shared_ptr<int> m_Lifetime = std::make_shared<int>(0);
    std::mt19937_64 m_Random;
    std::string m_SdkKey;
    bool m_InitStarted = false;
    bool m_Initialized = false;
    bool m_HasUserConsent = false;
    std::vector<AdMediationBanner> m_Banners;
    std::map<std::string, int> m_LoadRequests;
    Format m_Interstitial{FullScreenAdKind::Interstitial, "INTER", {}};
    Format m_Rewarded{FullScreenAdKind::Rewarded, "REWARDED", {}};
    Ref<FullScreenAdOverlay> m_Overlay;
    std::optional<std::pair<FullScreenAdKind, std::string>> m_OverlayUnit;  // what m_Overlay shows
    bool m_PointerOnBanner = false;
    JsonLinesSink m_Sink{kSinkFileName};
};

}  // namespace Engine
