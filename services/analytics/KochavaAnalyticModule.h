#pragma once
// The attribution SDK's backend (Engine::AttributionSdk). Constructing it configures and starts the
// SDK; ordinary analytics events never reach it. It reports shown interstitials and rewarded ads as
// the SDK's standard ad-view and achievement events. (Purchases go to the SDK directly, as
// Engine::AttributionEventType::Purchase events carrying the pack name and price.)

#include <string>

#include "services/analytics/IAnalyticEvent.h"

namespace Qarn {

class KochavaAnalyticModule final : public IAnalyticEvent {
public:
    /// Sets the SDK's app identifier (`androidID` on Android, `iosID` elsewhere), its log level to
    /// info, switches on attribution retrieval and initialises it.
    KochavaAnalyticModule(const std::string& androidID, const std::string& iosID);

    void Init() override {}
    void PushCachedEvents() override {}
    void PushEvent(const std::string&, float, AnalyticParamsPtr) override {}
    void SetUserProperty(const std::string&, const std::string&) override {}

    /// One shown interstitial, as an ad-view event; dropped while the SDK is not initialised.
    void PushEventFullAd();
    /// One shown rewarded ad, as an achievement event; dropped while the SDK is not initialised.
    void PushEventRewardAd();
};

}  // namespace Qarn
