#pragma once
// An ad service in front of a default service and an ordered list of further ad units, each of which
// reports its expected revenue per thousand views (eCPM) through GetEcpm.
//
// Kinds switched on with SetUseEcpm load as a waterfall: a task on the load runner asks one unit after
// another, in list order, with 2.5 seconds of real time between two units, and ends as soon as a unit
// it asked (or the default, when its eCPM beats the unit's) is ready. Loads the task started stay
// outstanding after it moves on. Showing such a kind shows the ready service with the highest eCPM
// (ties keep the default, then the earlier list entry). Every other kind passes straight through to
// the default service. Nothing is stored; main thread only.
//
// Log lines (information level) are the kind's name joined to a fixed text and the eCPM:
// "INTERSTITIAL Load ads ecpm:2.5", "... Already Loaded ads ecpm: ", "... Already Loaded default ads
// better ecpm: ", "... Show Best Ecpm: ".

#include <map>
#include <optional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "services/ads/IAdsService.h"

namespace Qarn {

class EcpmAdsModule final : public IAdsService {
public:
    /// Seconds of real time between asking one unit and the next.
    static constexpr float LOAD_STEP_SECONDS = 2.5f;

    /// `loadRunner` runs the load task (a scene component; the task ends if it is destroyed).
    /// `defaultAds` and every entry of `listEcpmAds` are not owned and must outlive the module; the
    /// list is in the order the units are to be asked. Throws std::invalid_argument for a null entry.
    EcpmAdsModule(Engine::Component& loadRunner, IAdsService& defaultAds,
                  std::vector<IAdsService*> listEcpmAds);
    /// Stops a running load task.
    ~EcpmAdsModule() override;
    EcpmAdsModule(const EcpmAdsModule&) = delete;
    EcpmAdsModule& operator=(const EcpmAdsModule&) = delete;

    /// Switches the waterfall on or off for `adsType` (every kind starts off).
    void SetUseEcpm(AdsEnum adsType, bool isUseEcpm);
    /// True while a load task runs.
    bool IsLoadTaskRunning() const;

    // IAdsService
    /// The default service's answer.
    std::string GetInfo(AdsEnum adsType) const override;
    /// The default service's answer.
    bool IsAcceptGDPR() const override;
    /// Off the waterfall: the default's Load. On it: stops a running load task (of any kind) and starts
    /// a new one from the first unit; `loadCallback` is then not used and never called (the outcome
    /// shows in IsLoaded). Without a load runner left it logs a warning and loads nothing.
    void Load(AdsEnum adsType, AdsCallback loadCallback) override;
    /// Off the waterfall: the default's Show. On it: shows on the ready service with the best eCPM, or
    /// asks the default when nothing is ready (which answers with its own failure).
    void Show(AdsEnum adsType, AdsCallback showCallback) override;
    /// On the waterfall: every unit in order, then the default; else the default only.
    void SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) override;
    /// On the waterfall: true when any unit is ready, else the default's answer.
    bool IsLoaded(AdsEnum adsType) const override;
    /// On the waterfall: every unit in order, then the default; else the default only.
    void Hide(AdsEnum adsType) override;
    /// The default service's answer.
    double GetEcpm(AdsEnum adsType) const override;
    /// The default service's answer.
    float GetBannerHeight() const override;

private:
    bool IsUseEcpm(AdsEnum adsType) const;
    Engine::Task LoadTask(AdsEnum adsType);

    std::vector<IAdsService*> m_ListEcpmAds;
    IAdsService& m_DefaultAds;
    Engine::Ref<Engine::Component> m_LoadRunner;
    std::optional<Engine::TaskHandle> m_LoadTask;
    std::map<AdsEnum, bool> m_IsUseEcpm;
};

}  // namespace Qarn
