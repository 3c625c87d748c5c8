#pragma once
// All advertising goes through this interface: banners, interstitials and rewarded ads, with the
// outcome of every load and show reported as an AdsEventArgs. Implementations answer their callbacks
// on the main thread, possibly before the call returns. Main thread only.

#include <functional>
#include <string>

#include "services/ads/AdsEnum.h"
#include "services/ads/AdsEventArgs.h"

namespace Qarn {

class IAdsService {
public:
    virtual ~IAdsService() = default;

    /// The ad-unit id (or name) the service uses for `adsType`; may be empty.
    virtual std::string GetInfo(AdsEnum adsType) const = 0;
    virtual bool IsAcceptGDPR() const = 0;
    /// Loads an ad of `adsType`; `loadCallback` may be empty.
    virtual void Load(AdsEnum adsType, AdsCallback loadCallback) = 0;
    /// Shows an ad of `adsType`; `showCallback` may be empty.
    virtual void Show(AdsEnum adsType, AdsCallback showCallback) = 0;
    virtual void SetOnClick(AdsEnum adsType, std::function<void()> clickCallback) = 0;
    virtual bool IsLoaded(AdsEnum adsType) const = 0;
    virtual void Hide(AdsEnum adsType) = 0;
    /// The expected revenue per thousand impressions of `adsType`.
    virtual double GetEcpm(AdsEnum adsType) const = 0;
    /// The banner's height in screen pixels.
    virtual float GetBannerHeight() const = 0;
};

}  // namespace Qarn
