/*
 * Joins one default ad module and the priced units into a single ad service. The constructor
 * builds the default, then a Unit for each configured entry, and hands them to an EcpmAdsModule,
 * through which the IAdsService calls then go. That object receives the modules by reference and
 * raw pointer, so they must exist before it and outlive it.
 */
#include "services/EcpmAdsNetwork.h"

#include "services/ServicesConfig.h"
#include "services/ads/ApplovinModule.h"
#include "services/ads/EcpmAdsModule.h"

namespace Qarn {

/// One unit of the waterfall: the ad module on the unit's identifiers, reporting the unit's eCPM.
class EcpmAdsNetwork::Unit final : public IAdsService {
public:
    Unit(AdsConfig& config, double ecpm) : m_Ecpm(ecpm) { m_Module.Init(config, true, true, nullptr); }

    std::string GetInfo(AdsEnum adsType) const override { return m_Module.GetInfo(adsType); }
    bool IsAcceptGDPR() const override { return m_Module.IsAcceptGDPR(); }
    void Load(AdsEnum adsType, AdsCallback loadCallback) override {
        m_Module.Load(adsType, std::move(loadCallback));
    }
    void Show(AdsEnum adsType, AdsCallback showCallback) override {
        m_Module.Show(adsType, std::move(showCallback));
    }
    void SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) override {
        m_Module.SetOnClick(adsType, std::move(clickCallback));
    }
    bool IsLoaded(AdsEnum adsType) const override { return m_Module.IsLoaded(adsType); }
    void Hide(AdsEnum adsType) override { m_Module.Hide(adsType); }
    // The configured price holds for each ad type, so the argument is ignored.
    double GetEcpm(AdsEnum) const override { return m_Ecpm; }
    float GetBannerHeight() const override { return m_Module.GetBannerHeight(); }

private:
    ApplovinModule m_Module;
    double m_Ecpm;
};

EcpmAdsNetwork::EcpmAdsNetwork(Engine::Component& loadRunner, AdsConfig& defaultConfig,
                               std::vector<EcpmAdConfig>& waterfall, std::function<void(bool)> afterInit)
    : m_Default(std::make_unique<ApplovinModule>()) {
    m_Default->Init(defaultConfig, true, true, std::move(afterInit));
    std::vector<IAdsService*> units;
    // The pointers in `units` aim at the heap objects, so they stay valid when m_Units grows and
    // moves its unique_ptrs. Both lists keep the order of `waterfall`.
    for (EcpmAdConfig& unit : waterfall) {
        m_Units.push_back(std::make_unique<Unit>(unit.Config, unit.Ecpm));
        units.push_back(m_Units.back().get());
    }
    // m_Waterfall is declared after m_Default and m_Units, so it is destroyed before the modules
    // it refers to; keep that member order.
    m_Waterfall = std::make_unique<EcpmAdsModule>(loadRunner, *m_Default, std::move(units));
    m_Waterfall->SetUseEcpm(AdsEnum::INTERSTITIAL, true);
    m_Waterfall->SetUseEcpm(AdsEnum::REWARD, true);
}

// Defined here because the header only forward-declares the module types, and unique_ptr needs
// them complete to delete them.
EcpmAdsNetwork::~EcpmAdsNetwork() = default;

std::string EcpmAdsNetwork::ToString() const {
    // Counts the units without the default: two configured units give "EcpmAdsModule(2 units)".
    return "EcpmAdsModule(" + std::to_string(m_Units.size()) + " units)";
}

std::string EcpmAdsNetwork::GetInfo(AdsEnum adsType) const {
    return m_Waterfall->GetInfo(adsType);
}
bool EcpmAdsNetwork::IsAcceptGDPR() const {
    return m_Waterfall->IsAcceptGDPR();
}
void EcpmAdsNetwork::Load(AdsEnum adsType, AdsCallback loadCallback) {
    m_Waterfall->Load(adsType, std::move(loadCallback));
}
void EcpmAdsNetwork::Show(AdsEnum adsType, AdsCallback showCallback) {
    m_Waterfall->Show(adsType, std::move(showCallback));
}
void EcpmAdsNetwork::SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) {
    m_Waterfall->SetOnClick(adsType, std::move(clickCallback));
}
bool EcpmAdsNetwork::IsLoaded(AdsEnum adsType) const {
    return m_Waterfall->IsLoaded(adsType);
}
void EcpmAdsNetwork::Hide(AdsEnum adsType) {
    m_Waterfall->Hide(adsType);
}
double EcpmAdsNetwork::GetEcpm(AdsEnum adsType) const {
    return m_Waterfall->GetEcpm(adsType);
}
float EcpmAdsNetwork::GetBannerHeight() const {
    return m_Waterfall->GetBannerHeight();
}

}  // namespace Qarn
