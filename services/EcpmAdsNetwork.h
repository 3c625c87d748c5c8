#pragma once
// The eCPM waterfall as one ad network ("ecpm", ServiceRegistry): an EcpmAdsModule in front of the ad
// module on the configuration's own identifiers (the default service) and one ad module for each unit of
// the waterfall (ServicesConfig::GetEcpmAdsWaterfall, best eCPM first), each reporting its configured
// eCPM. Interstitials and rewarded ads load as the waterfall; banners pass straight to the default.
// The network owns every module it made.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/ads/AdsConfig.h"
#include "services/ads/IAdsService.h"

namespace Engine {
class Component;
}

namespace Qarn {

struct EcpmAdConfig;
class ApplovinModule;
class EcpmAdsModule;

class EcpmAdsNetwork final : public IAdsService {
public:
    /// `loadRunner` runs the waterfall's load task. `afterInit` is the default module's (see Init of the
    /// ad module); the units are initialised without one.
    EcpmAdsNetwork(Engine::Component& loadRunner, AdsConfig& defaultConfig,
                   std::vector<EcpmAdConfig>& waterfall, std::function<void(bool)> afterInit);
    ~EcpmAdsNetwork() override;

    std::string ToString() const;
    /// How many units the waterfall asks (the configured ones, best eCPM first).
    std::size_t UnitCount() const { return m_Units.size(); }

    std::string GetInfo(AdsEnum adsType) const override;
    bool IsAcceptGDPR() const override;
    void Load(AdsEnum adsType, AdsCallback loadCallback) override;
    void Show(AdsEnum adsType, AdsCallback showCallback) override;
    void SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) override;
    bool IsLoaded(AdsEnum adsType) const override;
    void Hide(AdsEnum adsType) override;
    double GetEcpm(AdsEnum adsType) const override;
    float GetBannerHeight() const override;

private:
    class Unit;
    std::unique_ptr<ApplovinModule> m_Default;
    std::vector<std::unique_ptr<Unit>> m_Units;
    std::unique_ptr<EcpmAdsModule> m_Waterfall;
};

}  // namespace Qarn
