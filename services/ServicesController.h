#pragma once
// The one object through which the game reaches every service: the facade for analytics and ads, and
// the composition root that creates, binds and starts the services, holds the service events raised
// while it starts, keeps a one-second clock and saves the service record on pause and quit.
//
// It sits below the event bus, which gathers it as a controller, listener and life-cycle receiver.
// Everything runs on the main thread; SDK callbacks reach it through the main-thread dispatcher, which
// BehaviourUpdate pumps every frame.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/EventInterfaces.h"
#include "persistence/IDataProvider.h"
#include "platform/core/Component.h"
#include "services/ServiceData.h"
#include "services/ServicesConfig.h"
#include "services/ads/IAdsService.h"
#include "services/analytics/IAnalyticEvent.h"

namespace Qarn {

class IDataService;
class IJsonService;
class ITimeService;
class ITimeServer;
class IUserLocation;
class IAnalyticABTestService;
class IInAppPurchaseService;
class ILeaderBoardService;
class IScoreService;
class ILoginService;
class ISetUpSdkService;
class EventCountModule;
class RetentionModule;
class KochavaAnalyticModule;

class ServicesController final : public Engine::Component,
                                 public IController,
                                 public IEventListener,
                                 public IEventAwake,
                                 public IEventStart,
                                 public IEventUpdate,
                                 public IEventPauseApp,
                                 public IEventQuitApp,
                                 public IDataProvider {
public:
    static constexpr std::string_view SERVICE_DATA_KEY = "ServiceData";
    static constexpr std::string_view SERVICE_FIRST_TIME = "ServiceFirstTime";
    static constexpr std::string_view SERVER_URL_KEY = "ServerUrl";

    explicit ServicesController(ServicesConfig config = {});
    ~ServicesController() override;

    // ---- analytics ---------------------------------------------------------------------------------
    /// Numbers the event, adds "count", "Dx" and "Dy" to `param` (made when null; changed in place)
    /// and hands it to every analytics backend in order.
    void PushEvent(std::string_view eventName, float value, AnalyticParamsPtr param = nullptr);
    void SetUserProperty(std::string_view name, std::string_view property);
    /// The attribution SDK's standard purchase event with the pack name and the price.
    void PushEventIapKochava(std::string_view packName, float price);

    // ---- ads ---------------------------------------------------------------------------------------
    /// An interstitial. Without ads (IsNoAds, or the development host) only `closeCallback` runs.
    void ShowFullAds(std::function<void()> closeCallback, std::function<void()> canShowCallback,
                     std::function<void()> cantShowCallback);
    /// An interstitial when none was shown in this run, or `timeCondition` real seconds have passed
    /// since the last interstitial or rewarded ad; true when the request was handed on.
    bool ShowFullAdsWithTime(float timeCondition, std::function<void()> closeCallback,
                             std::function<void()> canShowCallback);
    /// A rewarded ad: `closeCallback` when the reward is earned (at once without ads), `skipCallback`
    /// when none could be shown or it was skipped.
    void ShowRewardAds(std::function<void()> closeCallback, std::function<void()> skipCallback);
    bool IsRewardLoaded();
    /// The safe area's bottom inset plus the banner's height, in canvas units of `canvasScaleY`.
    float GetBannerHeight(float canvasScaleY);
    bool IsConfigNoAds();
    /// True hides the bottom banner, false shows it.
    void ActiveNoAds(bool isActive);

    // ---- accessors (each runs the binding step first when it has not run) ---------------------------
    IAdsService* Ads();  // none until the services' start-up
    IJsonService* Json();
    ITimeService* Time();
    ITimeServer* TimeServer();
    IInAppPurchaseService* IAP();        // none until the services' start-up
    ILeaderBoardService* LeaderBoard();  // none until the services' start-up
    IScoreService* Score();              // none until the services' start-up
    IUserLocation* Location();
    IAnalyticABTestService* ABTest();  // none until the services' start-up
    ILoginService* Login();            // none until the services' start-up
    IDataService* DataNormal();
    IDataService* DataSecure() override;
    IDataService* DataRemote();  // none until the services' start-up

    // ---- composition -------------------------------------------------------------------------------
    /// The binding step, once. Should it throw, it leaves none of its services behind and runs again at
    /// the next call.
    void Init() override;
    /// Creates the JSON, time, store, location, time-server, counter and retention services and
    /// loads the service record into the data pool. A stored record that cannot be read counts as
    /// absent: its stored text is kept aside under "ServiceData.damaged.<UTC timestamp>" and reported.
    void InitBindingInjection();
    /// Starts every service, once.
    void InitServices();
    /// Holds `sEvent` back while the services start; raises it on the bus afterwards.
    void RaiseInitEvent(std::string_view sEvent);
    void PushCachedEvents();
    void InitAdsAfterGDPR(bool isAcceptConsent);
    void RequestTimeServer();
    /// Stores the service record and saves both stores; false (logged) when the save failed.
    bool SaveData();

    // ---- bus receivers -----------------------------------------------------------------------------
    void LocateController() override;
    void OnEventRaise(std::string_view gameEvent, const EventParam& param) override;
    bool IsActive() override;
    void BehaviourAwake() override;
    void BehaviourStart() override;
    void BehaviourUpdate(float deltaTime) override;
    void BehaviourPauseApp(bool isPaused) override;
    void BehaviourQuitApp() override;

    // ---- state -------------------------------------------------------------------------------------
    ServicesConfig config;
    bool isInit = false;
    bool isInitAllServices = false;
    bool isInitAwake = false;
    float lastFullAdsTime = -1;

    bool IsNewInstall() const { return m_IsNewInstall; }
    /// Events raised while starting and not yet delivered, in raising order.
    const std::vector<std::string>& HeldEvents() const { return m_InitEvents; }
    const std::vector<std::unique_ptr<IAnalyticEvent>>& Analytics() const { return m_ListAnalytics; }
    /// Replaces the analytics backends chosen at start-up, for a composition that binds its own (a tool,
    /// a benchmark). Events go to them in list order from then on.
    void SetAnalyticsBackends(std::vector<std::unique_ptr<IAnalyticEvent>> backends);

private:
    void SetUpAbTest(const ABTestConfig& abTest, std::int32_t versionCode);
    void OnTimeResult(bool result);
    /// The time-server address from the secure store; the default when none is stored or it is damaged.
    std::string StoredServerUrl();
    Engine::Task OneSecondTask();
    static float RealTimeNow();

    std::shared_ptr<ServiceData> m_ServiceData;
    bool m_IsRewardLoaded = false;
    bool m_IsNewInstall = true;
    bool m_IsInitializing = true;
    std::vector<std::string> m_InitEvents;

    std::unique_ptr<IJsonService> m_Json;
    std::unique_ptr<ITimeService> m_Time;
    std::unique_ptr<IDataService> m_DataNormal;
    std::unique_ptr<IDataService> m_DataSecure;
    IDataService* m_DataRemote = nullptr;  // the plain store
    std::unique_ptr<IUserLocation> m_Location;
    std::unique_ptr<ITimeServer> m_TimeServer;
    std::unique_ptr<EventCountModule> m_EventCount;
    std::unique_ptr<RetentionModule> m_Retention;
    std::unique_ptr<ISetUpSdkService> m_SetUpFacebook;
    std::unique_ptr<ISetUpSdkService> m_SetUpFirebase;
    std::unique_ptr<IAdsService> m_Ads;
    std::unique_ptr<IInAppPurchaseService> m_IAP;
    std::unique_ptr<ILeaderBoardService> m_LeaderBoard;
    std::unique_ptr<IScoreService> m_Score;
    std::unique_ptr<IAnalyticABTestService> m_ABTest;
    std::vector<std::unique_ptr<IAnalyticEvent>> m_ListAnalytics;
    std::unique_ptr<ILoginService> m_Login;
    KochavaAnalyticModule* m_KochavaAnalytic = nullptr;  // one of m_ListAnalytics, or none
};

}  // namespace Qarn
