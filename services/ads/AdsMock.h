#pragma once
// The ad service of the development host: nothing is shown. Loads answer by the test flag, and every
// show answers DONE_NO_SKIP, so a rewarded ad always grants its reward.

#include "services/ads/AdsStateData.h"
#include "services/ads/IAdsService.h"

namespace Qarn {

class AdsMock final : public IAdsService {
public:
    /// `isTestLoaded`: whether ads count as available.
    explicit AdsMock(bool isTestLoaded) : m_IsTestLoaded(isTestLoaded) {}

    /// "AdsMock".
    std::string GetInfo(AdsEnum) const override { return "AdsMock"; }
    bool IsAcceptGDPR() const override { return true; }
    /// DONE when ads count as available, else FAIL; every kind.
    void Load(AdsEnum adsType, AdsCallback loadCallback) override;
    /// DONE_NO_SKIP for every kind, loaded or not.
    void Show(AdsEnum adsType, AdsCallback showCallback) override;
    void SetOnClick(AdsEnum, std::function<void()>) override {}
    bool IsLoaded(AdsEnum) const override { return m_IsTestLoaded; }
    void Hide(AdsEnum) override {}
    double GetEcpm(AdsEnum) const override { return 0; }
    /// Dots per inch / 160 x 50.
    float GetBannerHeight() const override;

private:
    bool m_IsTestLoaded;
};

}  // namespace Qarn
