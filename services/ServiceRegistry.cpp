/*
 * Keeps two maps from name to factory, one for ad networks and one for analytics backends, and
 * builds what the settings choose. The built-in factories are entered when the shared Registry is
 * first used; the Add methods write into the same maps, and the Make methods look names up and
 * call the factories found. A registration must come before the Make call that is to use it, since
 * objects already made do not change.
 */
#include "services/ServiceRegistry.h"

#include <map>
#include <sstream>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "services/EcpmAdsNetwork.h"
#include "services/ServicesConfig.h"
#include "services/ServicesController.h"
#include "services/ads/AdsMock.h"
#include "services/ads/ApplovinModule.h"
#include "services/analytics/AnalyticEventMock.h"
#include "services/analytics/FBAnalyticEvent.h"
#include "services/analytics/KochavaAnalyticModule.h"

namespace Qarn {

namespace {

struct Registry {
    // The transparent std::less<> lets find take a string_view such as kDefaultAdNetwork without
    // building a string.
    std::map<std::string, AdNetworkFactory, std::less<>> adNetworks;
    std::map<std::string, AnalyticsBackendFactory, std::less<>> analytics;

    Registry() {
        adNetworks["applovin"] = [](AdNetworkContext& context) {
            auto module = std::make_unique<ApplovinModule>();
            module->Init(context.config.ApplovinConfig, true, true, context.afterInit);
            // The text is taken first because the module pointer is null once moved into the
            // result.
            std::string text = module->ToString();
            return BoundAdNetwork{std::move(module), std::move(text)};
        };
        adNetworks["ecpm"] = [](AdNetworkContext& context) {
            // The waterfall is passed as a reference to the list kept in the configuration, which
            // the first call fills.
            auto network =
                std::make_unique<EcpmAdsNetwork>(context.services, context.config.ApplovinConfig,
                                                 context.config.GetEcpmAdsWaterfall(), context.afterInit);
            std::string text = network->ToString();
            return BoundAdNetwork{std::move(network), std::move(text)};
        };
        adNetworks["mock"] = [](AdNetworkContext& context) {
            auto mock = std::make_unique<AdsMock>(context.config.IsEditorAdsLoaded);
            // The mock has no start-up to wait for, so the callback runs inside the factory,
            // before the caller receives the network. Calling an empty std::function would throw,
            // hence the test.
            if (context.afterInit)
                context.afterInit(true);
            return BoundAdNetwork{std::move(mock), "AdsMock"};
        };
        analytics["facebook"] = [](const ServicesConfig&) {
            return std::make_unique<FBAnalyticEvent>(OutboxLimits::FromSettings());
        };
        analytics["kochava"] = [](const ServicesConfig& config) {
            return std::make_unique<KochavaAnalyticModule>(config.kochavaConfig.androidID,
                                                           config.kochavaConfig.iosID);
        };
        analytics["mock"] = [](const ServicesConfig&) { return std::make_unique<AnalyticEventMock>(); };
    }
};

// Built on first use, so even a registration made during static initialisation finds the built-ins
// already entered.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

template <class Map>
void ReportUnknown(std::string_view setting, std::string_view name, const Map& known,
                   std::string_view fallback) {
    // The map is sorted, so with the built-in networks alone this reads "applovin, ecpm, mock".
    std::string names;
    for (const auto& [known_name, factory] : known)
        names += (names.empty() ? "" : ", ") + known_name;
    Engine::Log::Error(std::string(setting) + " names '" + std::string(name) +
                       "', which is not registered (" + names + "); binding " + std::string(fallback));
}

// Empty pieces are dropped but spaces are kept: "facebook,,kochava" gives two names, while
// "facebook, kochava" gives " kochava" with its space, which does not match "kochava".
std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    std::stringstream stream(list);
    for (std::string name; std::getline(stream, name, ',');)
        if (!name.empty())
            names.push_back(name);
    return names;
}

}  // namespace

void ServiceRegistry::AddAdNetwork(std::string name, AdNetworkFactory factory) {
    // Replacing "applovin" also changes what an unknown setting falls back to.
    TheRegistry().adNetworks[std::move(name)] = std::move(factory);
}

void ServiceRegistry::AddAnalyticsBackend(std::string name, AnalyticsBackendFactory factory) {
    TheRegistry().analytics[std::move(name)] = std::move(factory);
}

BoundAdNetwork ServiceRegistry::MakeAdNetwork(AdNetworkContext& context) {
    const auto& networks = TheRegistry().adNetworks;
    const std::string name = Engine::Settings::GetString(kAdNetworkSetting, kDefaultAdNetwork);
    auto it = networks.find(name);
    if (it == networks.end()) {
        ReportUnknown(kAdNetworkSetting, name, networks, kDefaultAdNetwork);
        // This lookup succeeds because the Registry constructor enters the default and nothing
        // removes entries.
        it = networks.find(kDefaultAdNetwork);
    }
    return it->second(context);
}

std::vector<std::unique_ptr<IAnalyticEvent>> ServiceRegistry::MakeAnalyticsBackends(
    const ServicesConfig& config) {
    const auto& backends = TheRegistry().analytics;
    std::vector<std::string> names =
        SplitNames(Engine::Settings::GetString(kAnalyticsSetting, kDefaultAnalytics));
    // One unknown name discards the whole list: "mock,other" binds facebook and kochava, not the
    // mock. The report comes before the assignment because `name` refers into `names`, and the
    // break is needed because the assignment invalidates the loop.
    for (const std::string& name : names) {
        if (!backends.contains(name)) {
            ReportUnknown(kAnalyticsSetting, name, backends, kDefaultAnalytics);
            names = SplitNames(std::string(kDefaultAnalytics));
            break;
        }
    }
    std::vector<std::unique_ptr<IAnalyticEvent>> made;
    // Each name is registered by now, so find needs no check. A name listed twice makes two
    // backends.
    for (const std::string& name : names)
        made.push_back(backends.find(name)->second(config));
    return made;
}

}  // namespace Qarn
