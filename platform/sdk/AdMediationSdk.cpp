/*
 * Simulates an ad SDK with banners, interstitials and rewarded ads, whose outcomes come from
 * settings, timers and a seeded random generator. InitializeSdk has to finish first; until then
 * creating a banner and loading or showing a full-screen ad are refused. A full-screen unit goes
 * from Idle through Loading and Ready to Showing and back, driven by Load, EndLoad, Show and
 * Closed, while m_Overlay and m_OverlayUnit describe the one ad on screen. Banners sit in
 * m_Banners, and EveryFrame places them and handles taps. Events leave through Notify, which
 * queues them on the main-thread dispatcher.
 */
#include "platform/sdk/AdMediationSdk.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadDispatcher.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Settings.h"

namespace Engine {

namespace {
constexpr const char* kBannerFormat = "BANNER";
constexpr const char* kNetworkName = "Simulated";

// Setting("fill_rate", 0.9) reads "sdk.ads.fill_rate" and gives 0.9 when it is not set.
double Setting(const char* name, double fallback) {
    return Settings::GetDouble(std::string("sdk.ads.") + name, fallback);
}

// Reads a comma-separated list and skips items that are not whole 32-bit numbers: "204, 7x, -1"
// gives 204 and -1. Spaces are trimmed because from_chars does not accept leading ones. With `<=`
// an empty text or a trailing comma yields one last empty item, which is skipped too.
std::vector<std::int32_t> ParseCodes(const std::string& text) {
    std::vector<std::int32_t> codes;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string_view item(text.data() + start, end - start);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        std::int32_t code = 0;
        auto [last, error] = std::from_chars(item.data(), item.data() + item.size(), code);
        if (!item.empty() && error == std::errc() && last == item.data() + item.size())
            codes.push_back(code);
        start = end + 1;
    }
    return codes;
}
}  // namespace

// The SDK draws from a generator of its own, so the same seed and the same order of calls give the
// same fills, error codes and display failures.
AdMediationSdk::AdMediationSdk(World& world)
    : m_World(world),
      m_Timers(world, "AdMediationSdk"),
      m_Random(static_cast<std::uint64_t>(
          Settings::GetInt("sdk.ads.seed", static_cast<long long>(Random::Seed())))) {}

AdMediationSdk::~AdMediationSdk() = default;

AdMediationSdk& AdMediationSdk::Current() {
    return World::Current().GetSystem<AdMediationSdk>();
}

// ---- set-up --------------------------------------------------------------------------------------

void AdMediationSdk::SetSdkKey(std::string sdkKey) {
    m_SdkKey = std::move(sdkKey);
}

void AdMediationSdk::InitializeSdk() {
    if (m_SdkKey.empty()) {
        Log::Error("AdMediationSdk: InitializeSdk without an SDK key; the SDK stays uninitialised");
        return;
    }
    // The configuration is built when the timer fires, not when InitializeSdk is called, so
    // consent changed during the start-up delay is still reported.
    auto sayInitialized = [this] {
        AdMediationSdkConfiguration configuration{m_HasUserConsent, IsTablet()};
        Notify([this, configuration] { onSdkInitialized.Raise(configuration); });
    };
    // A call after set-up just announces the result again, through a timer as the first time.
    if (m_Initialized) {
        m_Timers.After(0, sayInitialized);
        return;
    }
    // A call during the start-up delay adds nothing, since the pending timer will announce the
    // result. This also keeps EveryFrame from being registered twice.
    if (m_InitStarted)
        return;
    m_InitStarted = true;
    m_Timers.After(Setting("init_latency", 1.0), [this, sayInitialized] {
        // Set before the event goes out, so that a listener can load ads right away.
        m_Initialized = true;
        m_Timers.EveryFrame([this] { EveryFrame(); });
        sayInitialized();
    });
}

// A setting of 0 or 1 decides by itself; with other values the screen is measured. 1080 pixels at
// 420 dpi are about 411 dp, a phone; 1600 at 320 dpi are 800 dp, a tablet. The lower bound of 1
// keeps a dpi of 0 from dividing by zero.
bool AdMediationSdk::IsTablet() const {
    const long long forced = Settings::GetInt("sdk.ads.is_tablet", -1);
    if (forced == 0 || forced == 1)
        return forced == 1;
    // The phone/tablet line of the platform: a smallest width of 600 density-independent pixels.
    const float dpi = std::max(1.0f, Screen::Dpi());
    const float smallest = static_cast<float>(std::min(Screen::Width(), Screen::Height()));
    return smallest / dpi * 160.0f >= 600.0f;
}

// Callers give up on false, and the log line is then the only sign: no load-failed or
// display-failed event follows.
bool AdMediationSdk::CheckUsable(const char* operation, const std::string& adUnitId) const {
    if (!m_Initialized) {
        Log::Error(fmt::format("AdMediationSdk: {} before the SDK is initialised", operation));
        return false;
    }
    if (adUnitId.empty()) {
        Log::Error(fmt::format("AdMediationSdk: {} without an ad-unit id", operation));
        return false;
    }
    return true;
}

// Looks for the most specific value first: for unit "a" and "fill_rate" that is
// "sdk.ads.unit.a.fill_rate", then "sdk.ads.fill_rate", then `fallback`.
double AdMediationSdk::UnitSetting(const std::string& adUnitId, const char* name, double fallback) const {
    return Settings::GetDouble("sdk.ads.unit." + adUnitId + "." + name, Setting(name, fallback));
}

// Takes the top 53 bits of a 64-bit draw, as many as a double holds exactly, and scales them to 0
// up to but not including 1. With `Roll() < rate`, a rate of 0 therefore never passes and a rate
// of 1 always does.
double AdMediationSdk::Roll() {
    return static_cast<double>(m_Random() >> 11) * 0x1.0p-53;
}

// A code listed twice is twice as likely: "204,204,7" gives 204 in about two of three draws. The
// test for an empty list also keeps the remainder from dividing by zero.
std::int32_t AdMediationSdk::PickLoadErrorCode() {
    std::vector<std::int32_t> codes = ParseCodes(Settings::GetString("sdk.ads.load_error_codes", "204"));
    if (codes.empty())
        return 204;
    return codes[m_Random() % codes.size()];
}

// The queued function usually holds `this` and may run after the SDK is gone. The weak pointer to
// m_Lifetime expires with the SDK, and the event is then dropped.
void AdMediationSdk::Notify(std::function<void()> notify) {
    MainThreadDispatcher::Enqueue([alive = std::weak_ptr<int>(m_Lifetime), notify = std::move(notify)] {
        if (alive.lock())
            notify();
    });
}

// Counts the requests that passed CheckUsable, including those that started no new load, such as a
// second CreateBanner. A banner's own retries are not counted.
int AdMediationSdk::LoadRequestCount(const std::string& adUnitId) const {
    auto it = m_LoadRequests.find(adUnitId);
    return it == m_LoadRequests.end() ? 0 : it->second;
}

// ---- banners -------------------------------------------------------------------------------------

AdMediationBanner* AdMediationSdk::Banner(const std::string& adUnitId) {
    // The timers keep the id and search again when they fire, so a pointer from here need not
    // outlive changes to m_Banners.
    auto it = std::find_if(m_Banners.begin(), m_Banners.end(),
                           [&](const AdMediationBanner& banner) { return banner.adUnitId == adUnitId; });
    return it == m_Banners.end() ? nullptr : &*it;
}

const AdMediationBanner* AdMediationSdk::FindBanner(const std::string& adUnitId) const {
    auto it = std::find_if(m_Banners.begin(), m_Banners.end(),
                           [&](const AdMediationBanner& banner) { return banner.adUnitId == adUnitId; });
    return it == m_Banners.end() ? nullptr : &*it;
}

Rect AdMediationSdk::BannerRect(BannerPosition position) const {
    // An adaptive banner across the whole width of a phone, 50 dp high; the standard 728 x 90 dp on a
    // tablet, centred on its edge.
    const bool tablet = IsTablet();
    // Pixels per dp. At 420 dpi this is 2.625, so a phone banner is 131.25 pixels high; at 320 dpi
    // it is 2, and a tablet 1600 pixels wide gets a banner of 1456 by 180 at x = 72.
    const float scale = Screen::Dpi() / 160.0f;
    const Rect safe = Screen::SafeArea();
    const float screenWidth = static_cast<float>(Screen::Width());
    const float width = tablet ? std::min(screenWidth, 728.0f * scale) : screenWidth;
    const float height = (tablet ? 90.0f : 50.0f) * scale;
    const float x = (static_cast<float>(Screen::Width()) - width) / 2;
    // y grows upward here, so the top banner hangs one height below the safe area's upper edge,
    // and any other position rests on its lower edge.
    const float y = position == BannerPosition::TopCenter ? safe.YMax() - height : safe.y;
    return {x, y, width, height};
}

void AdMediationSdk::CreateBanner(const std::string& adUnitId, BannerPosition position) {
    if (!CheckUsable("CreateBanner", adUnitId))
        return;
    ++m_LoadRequests[adUnitId];
    // A second call for the same id only moves the banner: what is loaded or visible stays so, and
    // no new load starts.
    if (AdMediationBanner* existing = Banner(adUnitId)) {
        existing->position = position;
        existing->screenRect = BannerRect(position);
        return;
    }
    // Starts hidden, not loaded and collapsed. Visible and loaded are separate flags, so
    // ShowBanner may come before or after the load ends.
    m_Banners.push_back({adUnitId, position, false, false, false, BannerRect(position)});
    LoadBanner(adUnitId);
}

// One attempt to fill the banner. After a failure it schedules itself again: by default 10 s of
// pause and 2 s of latency put the next result 12 s later. A success ends the chain.
void AdMediationSdk::LoadBanner(const std::string& adUnitId) {
    m_Timers.After(UnitSetting(adUnitId, "load_latency", 2.0), [this, adUnitId] {
        AdMediationBanner* banner = Banner(adUnitId);
        if (!banner)
            return;
        if (Roll() < UnitSetting(adUnitId, "fill_rate", 0.9)) {
            banner->loaded = true;
            // eCPM is revenue per thousand impressions, so the division gives that of one: 1.0
            // becomes 0.001.
            AdMediationAdInfo info{adUnitId, kBannerFormat, kNetworkName,
                                   UnitSetting(adUnitId, "ecpm", 1.0) / 1000};
            // `this->` is needed because the local pointer `banner` hides the member of that name
            // that holds the events.
            Notify([this, adUnitId, info] { this->banner.onLoaded.Raise(adUnitId, info); });
            return;
        }
        const std::int32_t code = PickLoadErrorCode();
        AdMediationErrorInfo error{code, fmt::format("Banner load failed with code {}", code)};
        Notify([this, adUnitId, error] { this->banner.onLoadFailed.Raise(adUnitId, error); });
        // A banner keeps trying by itself, as the mediation SDK's refresh does.
        m_Timers.After(Setting("banner_retry_seconds", 10.0), [this, adUnitId] { LoadBanner(adUnitId); });
    });
}

void AdMediationSdk::ShowBanner(const std::string& adUnitId) {
    if (AdMediationBanner* banner = Banner(adUnitId)) {
        banner->visible = true;
        return;
    }
    Log::Warning("AdMediationSdk: ShowBanner of an unknown banner: " + adUnitId);
}

void AdMediationSdk::HideBanner(const std::string& adUnitId) {
    if (AdMediationBanner* banner = Banner(adUnitId)) {
        banner->visible = false;
        return;
    }
    Log::Warning("AdMediationSdk: HideBanner of an unknown banner: " + adUnitId);
}

// ---- interstitial and rewarded ads ---------------------------------------------------------------

void AdMediationSdk::LoadInterstitial(const std::string& adUnitId) {
    Load(m_Interstitial, adUnitId);
}
void AdMediationSdk::LoadRewardedAd(const std::string& adUnitId) {
    Load(m_Rewarded, adUnitId);
}
void AdMediationSdk::ShowInterstitial(const std::string& adUnitId) {
    Show(m_Interstitial, adUnitId);
}
void AdMediationSdk::ShowRewardedAd(const std::string& adUnitId) {
    Show(m_Rewarded, adUnitId);
}

// Also false for an id that was never loaded, and while the ad is loading or on screen.
bool AdMediationSdk::IsInterstitialReady(const std::string& adUnitId) const {
    auto it = m_Interstitial.units.find(adUnitId);
    return it != m_Interstitial.units.end() && it->second.state == UnitState::Ready;
}

bool AdMediationSdk::IsRewardedAdReady(const std::string& adUnitId) const {
    auto it = m_Rewarded.units.find(adUnitId);
    return it != m_Rewarded.units.end() && it->second.state == UnitState::Ready;
}

// `format` is captured by reference in timers and events that run later, so it has to be one of
// this object's own formats, not a temporary.
void AdMediationSdk::Load(Format& format, const std::string& adUnitId) {
    if (!CheckUsable("Load", adUnitId))
        return;
    ++m_LoadRequests[adUnitId];
    Unit& unit = format.units[adUnitId];
    switch (unit.state) {
        // The load under way answers this call too, with a single event.
        case UnitState::Loading:
            return;
        case UnitState::Ready:
            // The ad in stock is reported again without a new draw. Its info is copied, so the
            // event describes this ad even if the unit changes before delivery.
            Notify([this, &format, adUnitId, info = unit.info] {
                (format.kind == FullScreenAdKind::Rewarded ? rewarded.onLoaded : interstitial.onLoaded)
                    .Raise(adUnitId, info);
            });
            return;
        case UnitState::Showing:
            Log::Error("AdMediationSdk: Load while the ad is on screen: " + adUnitId);
            return;
        case UnitState::Idle:
            unit.state = UnitState::Loading;
            m_Timers.After(UnitSetting(adUnitId, "load_latency", 2.0),
                           [this, &format, adUnitId] { EndLoad(format, adUnitId); });
            return;
    }
}

// Decides a load when its latency is over: at a fill rate of 0.9 a roll of 0.42 fills the unit and
// one of 0.95 fails. The state changes before the event is queued, so a listener already sees the
// ad as ready, or may load again after a failure. Unlike a banner, the unit does not retry by
// itself.
void AdMediationSdk::EndLoad(Format& format, const std::string& adUnitId) {
    Unit& unit = format.units[adUnitId];
    const bool isRewarded = format.kind == FullScreenAdKind::Rewarded;
    if (Roll() < UnitSetting(adUnitId, "fill_rate", 0.9)) {
        unit.state = UnitState::Ready;
        unit.info = {adUnitId, format.name, kNetworkName, UnitSetting(adUnitId, "ecpm", 1.0) / 1000};
        Notify([this, isRewarded, adUnitId, info = unit.info] {
            (isRewarded ? rewarded.onLoaded : interstitial.onLoaded).Raise(adUnitId, info);
        });
        return;
    }
    unit.state = UnitState::Idle;
    const std::int32_t code = PickLoadErrorCode();
    AdMediationErrorInfo error{code, fmt::format("Ad load failed with code {}", code)};
    Notify([this, isRewarded, adUnitId, error] {
        (isRewarded ? rewarded.onLoadFailed : interstitial.onLoadFailed).Raise(adUnitId, error);
    });
}

void AdMediationSdk::Show(Format& format, const std::string& adUnitId) {
    if (!CheckUsable("Show", adUnitId))
        return;
    const bool isRewarded = format.kind == FullScreenAdKind::Rewarded;
    // An id that was never loaded gets an idle unit here and fails below as not ready, with an
    // event.
    Unit& unit = format.units[adUnitId];
    // Captures by reference, which is fine because it runs only inside Show; what the queued event
    // needs is copied by the inner capture.
    auto failDisplay = [&](const char* settingName, std::int32_t fallbackCode, const char* reason) {
        const auto code = static_cast<std::int32_t>(Settings::GetInt(settingName, fallbackCode));
        AdMediationErrorInfo error{code, reason};
        Notify([this, isRewarded, adUnitId, error, info = unit.info] {
            (isRewarded ? rewarded.onDisplayFailed : interstitial.onDisplayFailed)
                .Raise(adUnitId, error, info);
        });
    };
    // Comes before the overlay test, so showing the same ad a second time while it is on screen
    // reports "not ready" rather than "another ad".
    if (unit.state != UnitState::Ready) {
        failDisplay("sdk.ads.not_ready_error_code", -24, "Ad is not ready");
        return;
    }
    // The unit stays Ready, so this ad can still be shown once the other one has closed.
    if (m_Overlay) {
        failDisplay("sdk.ads.already_showing_error_code", -23, "Another full-screen ad is on screen");
        return;
    }
    // With the default rate of 0 this never fails, but a number is still drawn, which shifts the
    // later ones.
    if (Roll() < Setting("display_fail_rate", 0.0)) {
        unit.state = UnitState::Idle;  // the ad is used up by the failed attempt
        failDisplay("sdk.ads.display_error_code", -4205, "Ad failed to display");
        return;
    }
    unit.state = UnitState::Showing;
    FullScreenAdState state;
    state.kind = format.kind;
    state.adUnitId = adUnitId;
    state.durationSeconds = static_cast<float>(
        Setting(isRewarded ? "rewarded_seconds" : "interstitial_seconds", isRewarded ? 15.0 : 5.0));
    state.closeAfterSeconds = static_cast<float>(
        Setting(isRewarded ? "rewarded_close_after" : "interstitial_close_after", isRewarded ? 5.0 : 3.0));
    FullScreenAdOverlay::Callbacks callbacks;
    if (isRewarded) {
        // Set for rewarded ads only. Label and amount are read when the ad has played to its end,
        // not when it is shown.
        callbacks.playedToEnd = [this, adUnitId, info = unit.info] {
            AdMediationReward reward{Settings::GetString("sdk.ads.reward_label", "coins"),
                                     static_cast<int>(Settings::GetInt("sdk.ads.reward_amount", 1))};
            Notify([this, adUnitId, reward, info] {
                rewarded.onReceivedReward.Raise(adUnitId, reward, info);
                // Recorded once delivered: a delivery the app did not live through is no delivery.
                nlohmann::ordered_json line;
                line["time"] = SinkTimestamp();
                line["event"] = "reward";
                line["adUnitId"] = adUnitId;
                line["label"] = reward.label;
                line["amount"] = reward.amount;
                m_Sink.Append(line.dump());
            });
        };
    }
    callbacks.closed = [this, &format, adUnitId] { Closed(format, adUnitId); };
    GameObject& object = m_World.CreateObject(isRewarded ? "RewardedAd" : "InterstitialAd");
    // Keeps the ad on screen when the game loads another scene.
    m_World.DontDestroyOnLoad(object);
    // EveryFrame takes a set m_OverlayUnit with an empty m_Overlay as an ad destroyed from
    // outside, so both have to be set before this call returns.
    m_OverlayUnit.emplace(format.kind, adUnitId);
    auto& overlay = object.AddComponent<FullScreenAdOverlay>(std::move(state), Setting("auto_close", 0) == 1,
                                                             std::move(callbacks));
    m_Overlay = Ref<FullScreenAdOverlay>(&overlay);
}

// Reached from the overlay's callback or from EveryFrame. Emptying m_Overlay lets the next Show
// through, and resetting m_OverlayUnit stops EveryFrame from reporting the same closing again. The
// unit is Idle before onHidden goes out, so a listener can load the next ad there.
void AdMediationSdk::Closed(Format& format, const std::string& adUnitId) {
    Unit& unit = format.units[adUnitId];
    unit.state = UnitState::Idle;
    m_Overlay = nullptr;
    m_OverlayUnit.reset();
    const bool isRewarded = format.kind == FullScreenAdKind::Rewarded;
    Notify([this, isRewarded, adUnitId, info = unit.info] {
        (isRewarded ? rewarded.onHidden : interstitial.onHidden).Raise(adUnitId, info);
    });
}

// ---- per frame -----------------------------------------------------------------------------------

void AdMediationSdk::EveryFrame() {
    // Laid out again every frame, so that a resized window or a turned phone moves the banners too.
    for (AdMediationBanner& banner : m_Banners)
        banner.screenRect = BannerRect(banner.position);
    // An overlay destroyed from outside (the scene cleared under it) counts as closed.
    if (m_OverlayUnit && !m_Overlay) {
        // Copies the pair on purpose: Closed resets m_OverlayUnit while it still uses the id.
        auto [kind, adUnitId] = *m_OverlayUnit;
        Closed(FormatOf(kind), adUnitId);
    }
    // A tap on a visible banner is a click that opens the advertiser's page for a while.
    const Vector3 pointer = Input::MousePosition();
    // The loop does not stop at the first match, so where banners overlap the later one in the
    // list wins. While a full-screen ad is up no banner can be hit.
    AdMediationBanner* hit = nullptr;
    for (AdMediationBanner& candidate : m_Banners)
        if (candidate.visible && candidate.loaded && !m_Overlay &&
            candidate.screenRect.Contains({pointer.x, pointer.y}))
            hit = &candidate;
    if (Input::GetMouseButtonDown(0))
        m_PointerOnBanner = hit != nullptr;
    if (!Input::GetMouseButtonUp(0))
        return;
    // A click needs both the press and the release on a banner, so a drag that starts elsewhere
    // does not count. An expanded banner ignores taps until it collapses.
    const bool clicked = m_PointerOnBanner && hit && !hit->expanded;
    m_PointerOnBanner = false;
    if (!clicked)
        return;
    hit->expanded = true;
    const std::string adUnitId = hit->adUnitId;
    AdMediationAdInfo info{adUnitId, kBannerFormat, kNetworkName, UnitSetting(adUnitId, "ecpm", 1.0) / 1000};
    Notify([this, adUnitId, info] {
        banner.onClicked.Raise(adUnitId, info);
        banner.onExpanded.Raise(adUnitId, info);
    });
    // Clears the flag before onCollapsed is queued, so the banner takes taps again by the time
    // listeners hear of it.
    m_Timers.After(Setting("banner_expanded_seconds", 3.0), [this, adUnitId, info] {
        if (AdMediationBanner* expanded = Banner(adUnitId))
            expanded->expanded = false;
        Notify([this, adUnitId, info] { banner.onCollapsed.Raise(adUnitId, info); });
    });
}

}  // namespace Engine
