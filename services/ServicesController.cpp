/*
 * Builds the game's services in two stages and routes analytics, ads and saving through them. Init
 * creates the modules that hold data, and InitServices adds the ones that talk to SDKs;
 * BehaviourAwake runs both, then starts the time checks and the one-second task. Events raised
 * through RaiseInitEvent wait in m_InitEvents until BehaviourStart delivers them. Ad results feed
 * PushEvent, whose counters trigger milestone events, and lastFullAdsTime, which spaces out
 * interstitials. Callbacks given to services hold an Engine::Ref and check it before use, since
 * they may run after the controller is gone.
 */
#include "services/ServicesController.h"

#include <utility>

#include "frame/Controllers.h"
#include "frame/EventController.h"
#include "frame/EventList.h"
#include "frame/Pool.h"
#include "persistence/JsonSerializerModule.h"
#include "persistence/PrefsModule.h"
#include "persistence/SecurePrefsModule.h"
#include "persistence/SecurePrefsUtilModule.h"
#include "persistence/StoredRecord.h"
#include "persistence/StoredRecords.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/MainThreadDispatcher.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/data/Culture.h"
#include "platform/sdk/AttributionSdk.h"
#include "services/AnalyticABTestModule.h"
#include "services/RetentionModule.h"
#include "services/ScoreModule.h"
#include "services/ServiceRegistry.h"
#include "services/ads/AdsMock.h"
#include "services/analytics/AnalyticEventMock.h"
#include "services/analytics/EventCountModule.h"
#include "services/analytics/KochavaAnalyticModule.h"
#include "services/analytics/SetUpFacebookModule.h"
#include "services/analytics/SetUpSdkMock.h"
#include "services/location/UserLocationIP.h"
#include "services/mocks/InAppPurchaseMock.h"
#include "services/mocks/LeaderBoardMock.h"
#include "services/mocks/LoginMock.h"
#include "services/time/TimeModule.h"
#include "services/time/TimeServerModule.h"

namespace Qarn {

namespace {
// Callers may leave out a callback by passing null. Calling an empty std::function throws
// std::bad_function_call, so the ad methods go through this check.
void SafeInvoke(const std::function<void()>& action) {
    if (action)
        action();
}
}  // namespace

// Construction only stores the configuration. Services appear with the first call that runs Init,
// so building the object touches neither the stores nor an SDK.
ServicesController::ServicesController(ServicesConfig servicesConfig) : config(std::move(servicesConfig)) {}

// Defined here rather than in the header because the header only forward-declares most module
// types, and destroying a unique_ptr needs the complete type. Members die in reverse order of
// declaration, so modules that hold references, such as m_Score or m_Retention, go before the
// stores and m_Json. Keep that in mind when moving fields.
ServicesController::~ServicesController() = default;

float ServicesController::RealTimeNow() {
    return static_cast<float>(Engine::Time::RealtimeSinceStartup());
}

// ---- analytics ------------------------------------------------------------------------------------

void ServicesController::PushEvent(std::string_view eventName, float value, AnalyticParamsPtr param) {
    // The counter and retention modules used below exist only after the binding step. While the
    // backend list is still empty, an event is counted but delivered to nobody.
    Init();
    if (!param)
        param = std::make_shared<AnalyticParams>();
    std::string name(eventName);
    // The count is raised before delivery, so "count" includes this event, and code that calls
    // GetCount after PushEvent sees the new number.
    std::int32_t count = m_EventCount->IncreaseCount(name);
    (*param)["count"] = count;
    (*param)["Dx"] = m_Retention->m_CountDate;
    (*param)["Dy"] = m_Retention->m_CountDay;
    // The backends share one parameter map, so a backend that changed it would change what the
    // later ones receive.
    for (auto& backend : m_ListAnalytics)
        backend->PushEvent(name, value, param);
}

// Swaps in a new list and destroys the old backends. It does not call Init on the new ones:
// InitServices does that for the list it finds, so a later caller has to pass backends that are
// ready for use.
void ServicesController::SetAnalyticsBackends(std::vector<std::unique_ptr<IAnalyticEvent>> backends) {
    m_ListAnalytics = std::move(backends);
    // This raw pointer leads into the list just replaced. It is cleared first so that it cannot
    // point to a destroyed backend when the new list has none of this type; if there are several,
    // the last one wins.
    m_KochavaAnalytic = nullptr;
    for (auto& backend : m_ListAnalytics)
        if (auto* kochava = dynamic_cast<KochavaAnalyticModule*>(backend.get()))
            m_KochavaAnalytic = kochava;
}

void ServicesController::SetUserProperty(std::string_view name, std::string_view property) {
    // Only the list is used, so no Init is needed. With an empty list the property is dropped, not
    // kept for later.
    for (auto& backend : m_ListAnalytics)
        backend->SetUserProperty(std::string(name), std::string(property));
}

// Goes straight to the attribution SDK, bypassing m_ListAnalytics and the event counter, so it
// does not depend on which backends are bound.
void ServicesController::PushEventIapKochava(std::string_view packName, float price) {
    Engine::AttributionEvent event;
    event.type = Engine::AttributionEventType::Purchase;
    event.name = std::string(packName);
    event.price = static_cast<double>(price);
    Engine::AttributionSdk::Current().SendEvent(event);
}

// ---- ads ------------------------------------------------------------------------------------------

void ServicesController::ShowFullAds(std::function<void()> closeCallback,
                                     std::function<void()> canShowCallback,
                                     std::function<void()> cantShowCallback) {
    if (config.IsNoAds || Engine::Application::IsDevelopmentHost()) {
        SafeInvoke(closeCallback);
        return;
    }
    if (!m_Ads) {  // the services have not started
        SafeInvoke(cantShowCallback);
        SafeInvoke(closeCallback);
        return;
    }
    // The ad can close long after this call returns. The reference lets the callback find out
    // whether the controller still exists, while the caller's closeCallback runs either way.
    Engine::Ref<ServicesController> self(this);
    m_Ads->Show(AdsEnum::INTERSTITIAL,
                [self, closeCallback = std::move(closeCallback), canShowCallback = std::move(canShowCallback),
                 cantShowCallback = std::move(cantShowCallback)](const AdsEventArgs& result) {
                    ServicesController* controller = self.Get();
                    if (controller && result.isSuccess) {
                        controller->PushEvent("show_full_ad", 1);
                        if (controller->m_KochavaAnalytic)
                            controller->m_KochavaAnalytic->PushEventFullAd();
                        controller->lastFullAdsTime = RealTimeNow();
                        // PushEvent has just raised this counter, so equality holds once: the 50th
                        // successful ad gives 50 and sends "inter_50", and the 51st gives 51 and
                        // does not.
                        if (controller->m_EventCount->GetCount("show_full_ad") == 50)
                            controller->PushEvent("inter_50", 1);
                        SafeInvoke(canShowCallback);
                    } else if (!result.isSuccess) {
                        SafeInvoke(cantShowCallback);
                    }
                    SafeInvoke(closeCallback);
                });
}

bool ServicesController::ShowFullAdsWithTime(float timeCondition, std::function<void()> closeCallback,
                                             std::function<void()> canShowCallback) {
    // The starting value -1 means no ad yet and passes at once. With the last ad at 100 s and a
    // condition of 30, a call at 125 s finds 25 and is refused, while one at 130 s goes through.
    if (!config.IsNoAds && (lastFullAdsTime < 0 || RealTimeNow() - lastFullAdsTime >= timeCondition)) {
        ShowFullAds(std::move(closeCallback), std::move(canShowCallback), nullptr);
        // True means only that the request was passed to ShowFullAds; the ad may still fail to
        // show. In both outcomes closeCallback is run by one path or the other, so the caller must
        // not run it again.
        return true;
    }
    SafeInvoke(closeCallback);
    return false;
}

void ServicesController::ShowRewardAds(std::function<void()> closeCallback,
                                       std::function<void()> skipCallback) {
    if (Engine::Application::IsDevelopmentHost() || config.IsNoAds) {
        SafeInvoke(closeCallback);
        return;
    }
    Engine::Log::Info("Show reward ads");
    if (m_Ads && m_Ads->IsLoaded(AdsEnum::REWARD)) {
        Engine::Ref<ServicesController> self(this);
        m_Ads->Show(AdsEnum::REWARD, [self, closeCallback = std::move(closeCallback),
                                      skipCallback = std::move(skipCallback)](const AdsEventArgs& result) {
            if (ServicesController* controller = self.Get(); controller && result.isSuccess) {
                // A rewarded ad restarts the interstitial interval too, so ShowFullAdsWithTime
                // does not put an interstitial right behind it.
                controller->lastFullAdsTime = RealTimeNow();
                if (controller->m_KochavaAnalytic)
                    controller->m_KochavaAnalytic->PushEventRewardAd();
                controller->PushEvent("show_reward_ad", 1);
                if (controller->m_EventCount->GetCount("show_reward_ad") == 15)
                    controller->PushEvent("reward_15", 1);
            }
            // Outside the success check, so the caller gets one of the two answers even when the
            // controller is gone.
            SafeInvoke(result.isSkip ? skipCallback : closeCallback);
        });
        return;
    }
    auto serviceData = Pool::Get<ServiceData>();
    // m_Ads is tested before the record is read: it is set only in InitServices, after the binding
    // step has put the record into the pool.
    if (m_Ads && serviceData->isInterFallbackForReward) {
        // The callbacks change places here. closeCallback goes in as canShowCallback, so the
        // reward is granted only if the interstitial was shown, and skipCallback goes in as
        // cantShowCallback. Passing closeCallback first would grant it after a failed ad as well.
        ShowFullAds(nullptr, std::move(closeCallback), std::move(skipCallback));
        return;
    }
    SafeInvoke(skipCallback);
}

bool ServicesController::IsRewardLoaded() {
    if (Engine::Application::IsDevelopmentHost())
        return m_IsRewardLoaded;
    Init();
    return m_Ads && m_Ads->IsLoaded(AdsEnum::REWARD);
}

float ServicesController::GetBannerHeight(float canvasScaleY) {
    float bannerHeight = m_Ads ? m_Ads->GetBannerHeight() : 0.0f;
    const Engine::Culture& culture = Engine::Culture::Current();
    Engine::Log::Info("m_Ads.GetBannerHeight() : " + culture.FormatFloat(bannerHeight));
    Engine::Log::Info("Canvas scale: " + culture.FormatFloat(canvasScaleY));
    // A scale of 0 would divide by zero, so it counts as 1. A banner of 150 adds 50 at scale 3,
    // and 150 at scale 0.
    float scale = canvasScaleY != 0 ? canvasScaleY : 1.0f;
    return Engine::Screen::SafeArea().y + bannerHeight / scale;
}

bool ServicesController::IsConfigNoAds() {
    Engine::Log::Info("config:" + config.ToText());
    return config.IsNoAds;
}

void ServicesController::ActiveNoAds(bool isActive) {
    Init();
    // Before the services start there is no banner to change, and the request is not remembered
    // for later.
    if (!m_Ads)
        return;
    if (isActive)
        m_Ads->Hide(AdsEnum::BANNER_BOTTOM);
    else
        m_Ads->Show(AdsEnum::BANNER_BOTTOM, nullptr);
}

// ---- accessors ------------------------------------------------------------------------------------

IAdsService* ServicesController::Ads() {
    // The accessors return borrowed pointers; the controller keeps ownership. Do not hold this one
    // across InitAdsAfterGDPR, which replaces the ads object.
    Init();
    return m_Ads.get();
}
IJsonService* ServicesController::Json() {
    Init();
    return m_Json.get();
}
ITimeService* ServicesController::Time() {
    Init();
    return m_Time.get();
}
ITimeServer* ServicesController::TimeServer() {
    Init();
    return m_TimeServer.get();
}
IInAppPurchaseService* ServicesController::IAP() {
    Init();
    return m_IAP.get();
}
ILeaderBoardService* ServicesController::LeaderBoard() {
    Init();
    return m_LeaderBoard.get();
}
IScoreService* ServicesController::Score() {
    Init();
    return m_Score.get();
}
IUserLocation* ServicesController::Location() {
    Init();
    return m_Location.get();
}
IAnalyticABTestService* ServicesController::ABTest() {
    Init();
    return m_ABTest.get();
}
ILoginService* ServicesController::Login() {
    Init();
    return m_Login.get();
}
IDataService* ServicesController::DataNormal() {
    Init();
    return m_DataNormal.get();
}
IDataService* ServicesController::DataSecure() {
    Init();
    return m_DataSecure.get();
}
IDataService* ServicesController::DataRemote() {
    Init();
    return m_DataRemote;
}

// ---- composition ----------------------------------------------------------------------------------

void ServicesController::Init() {
    if (isInit)
        return;
    // Set before the work, not after: the binding step hands *this to modules, and an accessor
    // called from one of them would otherwise enter the binding step again.
    isInit = true;
    try {
        InitBindingInjection();
    } catch (...) {
        // Nothing half-made stays behind: every later step either finds the whole set of bindings or
        // runs the binding step again.
        m_ServiceData.reset();
        // The resets run in reverse order of creation, because later modules were given references
        // to earlier ones; m_Retention, for example, uses m_DataNormal and m_TimeServer.
        m_Retention.reset();
        m_EventCount.reset();
        m_TimeServer.reset();
        m_Location.reset();
        m_DataSecure.reset();
        m_DataNormal.reset();
        m_Time.reset();
        m_Json.reset();
        isInit = false;
        // Rethrown so the caller learns of the failure; with isInit cleared, its next call starts
        // afresh.
        throw;
    }
}

void ServicesController::InitBindingInjection() {
    // The order below follows the dependencies: each constructor dereferences modules made above
    // it, so moving a line up could dereference a null pointer.
    m_Json = std::make_unique<JsonSerializerModule>();
    m_Time = std::make_unique<TimeModule>();
    m_DataNormal = std::make_unique<PrefsModule>(*m_Json);
    if (Engine::Application::IsDevelopmentHost())
        m_DataSecure = std::make_unique<SecurePrefsUtilModule>(*m_Json);
    else
        m_DataSecure = std::make_unique<SecurePrefsModule>(*m_Json);
    m_Location = std::make_unique<UserLocationIP>(*this, *m_Json);
    m_TimeServer = std::make_unique<TimeServerModule>(*this, *m_Json);
    m_EventCount = std::make_unique<EventCountModule>(*m_DataNormal);
    m_Retention = std::make_unique<RetentionModule>(*m_DataNormal, *m_TimeServer);
    // A damaged record counts as absent: kept aside, reported, and replaced by the defaults. One that
    // reads is used, any value out of range brought within it.
    m_ServiceData = std::make_shared<ServiceData>(
        LoadRecordOrDefaults<ServiceData>(*m_DataSecure, SERVICE_DATA_KEY, "service record"));
    if (std::string changed = BringWithinRange(*m_ServiceData); !changed.empty())
        Engine::Log::Warning("The stored service record is out of range: " + changed);
    // Comes after the range check, so readers that go through the pool, such as ShowRewardAds, get
    // corrected values.
    Pool::Set<ServiceData>(m_ServiceData);
    // The game's own records (StoredRecords), after the framework's, each kept aside when damaged.
    for (const StoredRecords::Entry& record : StoredRecords::All())
        record.load(*m_DataSecure);
}

void ServicesController::InitServices() {
    Init();
    if (isInitAllServices)
        return;
    isInitAllServices = true;

    // A missing key reads as true, which marks a first run; false is then written for later runs.
    // The result must be known before the A/B tests below, which receive it.
    m_IsNewInstall = m_DataNormal->GetBool(SERVICE_FIRST_TIME, true);
    if (m_IsNewInstall)
        m_DataNormal->SetBool(SERVICE_FIRST_TIME, false);

    m_SetUpFacebook = std::make_unique<SetUpSdkMock>();
    m_SetUpFirebase = std::make_unique<SetUpSdkMock>();
    m_SetUpFacebook = std::make_unique<SetUpFacebookModule>();
    Engine::Ref<ServicesController> self(this);
    m_SetUpFacebook->Init([self](bool) {
        if (ServicesController* controller = self.Get())
            controller->RaiseInitEvent(EventList::Service::FACEBOOK_LOADED);
    });

    m_IAP = std::make_unique<InAppPurchaseMock>(*m_DataSecure);
    // A mock fills m_Ads until InitAdsAfterGDPR replaces it further down.
    m_Ads = std::make_unique<AdsMock>(false);
    m_IAP->ConnectInit([self] {
        if (ServicesController* controller = self.Get())
            controller->RaiseInitEvent(EventList::Service::INIT_IAP_DONE);
    });
    m_Login = std::make_unique<LoginMock>();
    m_LeaderBoard = std::make_unique<LeaderBoardMock>();
    // Takes a reference to the leaderboard, which therefore has to be created first.
    m_Score = std::make_unique<ScoreModule>(*m_DataSecure, *m_LeaderBoard);
    m_ABTest = std::make_unique<AnalyticABTestModule>(*m_DataNormal);

    if (config.IapTestFree || config.IsTestNoAnalytic || Engine::Application::IsDevelopmentHost()) {
        // Appends, whereas the other branch replaces the list and looks up m_KochavaAnalytic.
        m_ListAnalytics.push_back(std::make_unique<AnalyticEventMock>());
    } else {
        // The registered backends the setting names; by default the social SDK's, then attribution's.
        SetAnalyticsBackends(ServiceRegistry::MakeAnalyticsBackends(config));
    }
    // Borrowed, not owned: m_DataNormal must outlive its use.
    m_DataRemote = m_DataNormal.get();

    InitAdsAfterGDPR(false);

    // Backends are initialised before the A/B tests, whose callback sends an event and a user
    // property to them.
    for (auto& backend : m_ListAnalytics)
        backend->Init();
    for (const ABTestConfig& test : config.abTestConfigs)
        SetUpAbTest(test, config.bundleVersion);
}

void ServicesController::InitAdsAfterGDPR(bool /*isAcceptConsent*/) {
    if (Engine::Application::IsDevelopmentHost()) {
        m_Ads = std::make_unique<AdsMock>(config.IsEditorAdsLoaded);
        return;
    }
    // The registered network the setting names; by default the ad-mediation module.
    Engine::Ref<ServicesController> self(this);
    // Runs when the network reports its result. m_Ads is looked up at that moment and not
    // captured, because the service is only created further down.
    auto afterInit = [self](bool result) {
        ServicesController* controller = self.Get();
        if (!controller || !result)
            return;
        controller->m_Ads->Load(AdsEnum::BANNER_BOTTOM, nullptr);
        controller->m_Ads->Load(AdsEnum::INTERSTITIAL, nullptr);
        controller->m_Ads->Load(AdsEnum::REWARD, nullptr);
        controller->RaiseInitEvent(EventList::Service::INIT_AD_DONE);
    };
    AdNetworkContext context{*this, config, afterInit};
    BoundAdNetwork network = ServiceRegistry::MakeAdNetwork(context);
    // Takes ownership and destroys the previous ads object. Only the service member is moved from,
    // so the description can still be read on the next line.
    m_Ads = std::move(network.service);
    Engine::Log::Info("Ads:" + network.description);
    m_Ads->SetOnClick(AdsEnum::BANNER_BOTTOM, [self] {
        if (ServicesController* controller = self.Get())
            controller->PushEvent("click_banner_ads", 1);
    });
}

void ServicesController::SetUpAbTest(const ABTestConfig& abTest, std::int32_t versionCode) {
    Engine::Ref<ServicesController> self(this);
    // Copied because the callback may run after the reference to the configuration entry has
    // ended.
    std::string keyName = abTest.KeyName;
    m_ABTest->SetUpTest(abTest, versionCode, m_IsNewInstall, [self, keyName](const std::string& s) {
        ServicesController* controller = self.Get();
        if (!controller)
            return;
        Engine::Log::Info("AB Test event:" + s);
        auto param = std::make_shared<AnalyticParams>();
        (*param)["version"] = s;
        controller->PushEvent(keyName, 1, param);
        controller->SetUserProperty("AB_Version", s);
    });
}

void ServicesController::RaiseInitEvent(std::string_view sEvent) {
    if (m_IsInitializing) {
        // Stored as a string, since the view's text may not outlive this call.
        m_InitEvents.emplace_back(sEvent);
        return;
    }
    EventController::RaiseEvent(sEvent, EventParam(this));
}

void ServicesController::PushCachedEvents() {
    for (auto& backend : m_ListAnalytics)
        backend->PushCachedEvents();
}

void ServicesController::RequestTimeServer() {
    Init();
    Engine::Ref<ServicesController> self(this);
    m_TimeServer->RequestTimeNow([self](bool result) {
        if (ServicesController* controller = self.Get())
            controller->OnTimeResult(result);
    });
}

void ServicesController::OnTimeResult(bool result) {
    if (!result)
        return;
    // Retention is updated before the event goes out, so listeners that push analytics in response
    // send the new "Dx" and "Dy".
    m_Retention->UpdateTimeNow();
    EventController::RaiseEvent(EventList::Service::UPDATE_TIME_SERVER);
}

Engine::Task ServicesController::OneSecondTask() {
    for (;;) {
        // Waits first, so the first tick comes about a second after the start. The next wait
        // begins only when the listeners have finished, so ticks drift and should not be added up
        // as exact time.
        co_await Engine::WaitForSecondsRealtime(1.0f);
        EventController::RaiseEvent(EventList::Service::COUNT_ONE_SEC, EventParam(this));
    }
}

bool ServicesController::SaveData() {
    Init();
    // All records have to be written into the store before the Save calls below, or this save
    // would miss them.
    m_DataSecure->SetObject(SERVICE_DATA_KEY, *m_ServiceData);
    for (const StoredRecords::Entry& record : StoredRecords::All())
        record.write(*m_DataSecure);
    // Both stores share one platform store: once the first Save has failed, the second would only
    // wait for the same fault again.
    bool saved = m_DataNormal->Save() && m_DataSecure->Save();
    if (!saved)
        Engine::Log::Error("The service record could not be saved; it stays in memory for the next save");
    return saved;
}

std::string ServicesController::StoredServerUrl() {
    try {
        return m_DataSecure->GetString(SERVER_URL_KEY, TimeServerModule::DefaultRequestUrl());
    } catch (const std::exception& error) {
        Engine::Log::Error(std::string("The stored time-server address cannot be decrypted (") +
                           error.what() + "); using the default");
        return TimeServerModule::DefaultRequestUrl();
    }
}

// ---- bus receivers --------------------------------------------------------------------------------

void ServicesController::LocateController() {
    Controllers::Add<ServicesController>(this);
}

bool ServicesController::IsActive() {
    return GetGameObject().ActiveInHierarchy();
}

void ServicesController::OnEventRaise(std::string_view gameEvent, const EventParam& /*param*/) {
    if (gameEvent == EventList::Service::FACEBOOK_LOADED) {
        PushCachedEvents();
    } else if (gameEvent == EventList::Service::FIREBASE_LOADED) {
        PushCachedEvents();
        Engine::Ref<ServicesController> self(this);
        // Uses m_DataRemote without calling Init, so InitServices must have run before this event
        // arrives.
        m_DataRemote->Load([self] {
            if (ServicesController* controller = self.Get())
                controller->RaiseInitEvent(EventList::Service::REMOTE_CONFIG_LOADED);
        });
    }
}

void ServicesController::BehaviourAwake() {
    if (isInitAwake)
        return;
    // Comes first because starting the services can already lead to callbacks that go through the
    // dispatcher.
    Engine::MainThreadDispatcher::SetMainThread();
    Init();
    InitServices();

    // Address and check type are set before the automatic requests begin, so the first request
    // already uses them.
    m_TimeServer->SetServerURL(StoredServerUrl());
    m_TimeServer->SetCheckType(m_ServiceData->timeCheckType);
    Engine::Ref<ServicesController> self(this);
    m_TimeServer->RequestTimeAuto(60, [self](bool result) {
        if (ServicesController* controller = self.Get())
            controller->OnTimeResult(result);
    });
    StartTask(OneSecondTask());
    // Set last, so an awake broken off by an exception does not count as done.
    isInitAwake = true;
}

void ServicesController::BehaviourStart() {
    // Cleared before delivery, so an event raised by a listener goes out at once. With A and B
    // held, a C raised while A is handled arrives before B.
    m_IsInitializing = false;
    std::vector<std::string> held;
    // Emptying the member first means a second call delivers nothing twice.
    held.swap(m_InitEvents);
    for (const std::string& name : held)
        EventController::RaiseEvent(name, EventParam(this));
}

void ServicesController::BehaviourUpdate(float /*deltaTime*/) {
    Engine::MainThreadDispatcher::Pump();
}

void ServicesController::BehaviourPauseApp(bool isPaused) {
    // Saves on entering the pause, not on resuming, because a mobile platform can end a paused app
    // without a quit call.
    if (isPaused)
        SaveData();
}

void ServicesController::BehaviourQuitApp() {
    // Stopping on an error (a broken A/B description on a device) must leave the stored data as it was.
    if (Engine::Application::ExitCode() != 0) {
        Engine::Log::Warning("Quitting on an error: the service record and the stores are not saved");
        return;
    }
    SaveData();
}

}  // namespace Qarn
