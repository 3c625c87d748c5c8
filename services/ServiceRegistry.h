#pragma once
// The ad networks and analytics backends the services controller can bind, by name. A game adds its own
// by registering it before its scene is built; settings choose among them, so a new network or backend
// needs no change to the composition root:
//   "services.ad_network"  the ad service bound on a device (default "applovin"; also "ecpm", "mock")
//   "services.analytics"   the analytics backends on a device, in order, separated by commas (default
//                          "facebook,kochava"; also "mock")
// The development host, and a configuration with IapTestFree or IsTestNoAnalytic, bind the mocks as
// before, whatever the settings say. A name nothing registered is logged as an error naming the setting
// and the registered names, and the default is bound in its place.
//
//   Qarn::ServiceRegistry::AddAdNetwork("mynetwork", [](Qarn::AdNetworkContext& context) {
//       auto network = std::make_unique<MyNetwork>(context.config);
//       network->Init(context.afterInit);
//       return Qarn::BoundAdNetwork{std::move(network), "MyNetwork"};
//   });

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/ads/IAdsService.h"
#include "services/analytics/IAnalyticEvent.h"

namespace Qarn {

class ServicesController;
struct ServicesConfig;

/// What a network is made with when the services controller binds it (Part of its start-up).
struct AdNetworkContext {
    ServicesController& services;  // the scene component that may run the network's tasks
    ServicesConfig& config;
    /// To be called with true once the network can load ads: the controller then loads the bottom
    /// banner, an interstitial and a rewarded ad and raises "Service.INIT_AD_DONE".
    std::function<void(bool)> afterInit;
};

struct BoundAdNetwork {
    std::unique_ptr<IAdsService> service;
    std::string description;  // logged as "Ads:" + description
};

using AdNetworkFactory = std::function<BoundAdNetwork(AdNetworkContext&)>;
using AnalyticsBackendFactory = std::function<std::unique_ptr<IAnalyticEvent>(const ServicesConfig&)>;

class ServiceRegistry {
public:
    static constexpr std::string_view kAdNetworkSetting = "services.ad_network";
    static constexpr std::string_view kDefaultAdNetwork = "applovin";
    static constexpr std::string_view kAnalyticsSetting = "services.analytics";
    static constexpr std::string_view kDefaultAnalytics = "facebook,kochava";

    /// Adds or replaces the network called `name`.
    static void AddAdNetwork(std::string name, AdNetworkFactory factory);
    /// Adds or replaces the backend called `name`.
    static void AddAnalyticsBackend(std::string name, AnalyticsBackendFactory factory);

    /// The network the setting names (the default when it names none registered).
    static BoundAdNetwork MakeAdNetwork(AdNetworkContext& context);
    /// The backends the setting names, in its order (the default list when one is not registered).
    static std::vector<std::unique_ptr<IAnalyticEvent>> MakeAnalyticsBackends(const ServicesConfig& config);
};

}  // namespace Qarn
