/*
 * Starts the attribution SDK once, from the constructor, and later turns two kinds of shown ad
 * into SDK events that carry no data beyond their type.
 */
#include "services/analytics/KochavaAnalyticModule.h"

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/sdk/AttributionSdk.h"

namespace Qarn {

using Engine::AttributionEventType;
using Engine::AttributionSdk;

KochavaAnalyticModule::KochavaAnalyticModule(const std::string& androidID, const std::string& iosID) {
    AttributionSdk& sdk = AttributionSdk::Current();
    sdk.SetAppId(Engine::Application::Platform() == Engine::RuntimePlatform::Android ? androidID : iosID);
    sdk.SetLogLevel(Engine::AttributionLogLevel::Info);
    sdk.SetRetrieveAttribution(true);
    sdk.Initialize();
}

void KochavaAnalyticModule::PushEventFullAd() {
    AttributionSdk& sdk = AttributionSdk::Current();
    // An event refused here is neither queued nor retried, so an ad shown before the SDK is up
    // goes uncounted.
    if (!sdk.IsInitialized())
        return;
    Engine::Log::Info("kochava show full ad");
    sdk.SendEvent({AttributionEventType::AdView, {}, {}});
}

void KochavaAnalyticModule::PushEventRewardAd() {
    AttributionSdk& sdk = AttributionSdk::Current();
    if (!sdk.IsInitialized())
        return;
    Engine::Log::Info("kochava show reward ad");
    sdk.SendEvent({AttributionEventType::Achievement, {}, {}});
}

}  // namespace Qarn
