#include <utility>

#include "services/ServicesConfig.h"

namespace Qarn {

std::vector<EcpmAdConfig>& ServicesConfig::GetEcpmAdsWaterfall() {
    if (EcpmAdsWaterfall.empty()) {
        // An exchange sort, best eCPM first: units of equal eCPM are never swapped with each other
        // directly, so the configured order decides between them in most cases.
        for (std::size_t i = 0; i + 1 < EcpmAds.size(); ++i)
            for (std::size_t j = i + 1; j < EcpmAds.size(); ++j)
                if (EcpmAds[i].Ecpm < EcpmAds[j].Ecpm)
                    std::swap(EcpmAds[i], EcpmAds[j]);
        EcpmAdsWaterfall = EcpmAds;
    }
    return EcpmAdsWaterfall;
}

}  // namespace Qarn
