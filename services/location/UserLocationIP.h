#pragma once
// Asks a public IP-lookup service which country the device is in, and maps the country code to a
// world region through a built-in table. The service answers a GET of its address, for the address
// the request comes from, with a JSON object carrying ipAddress, countryCode, countryName and region.
//
// Setting: "ip_lookup.url", the lookup endpoint (REQUEST_INFO_URL); its path is always "/json/". The
// request's limits are the web client's settings (platform/net).

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/data/JsonRecord.h"
#include "services/location/IUserLocation.h"

namespace Qarn {

class IJsonService;

class UserLocationIP final : public IUserLocation {
public:
    /// The lookup service's answer; every field starts empty.
    struct CountryInfoIP {
        std::string ipAddress;
        std::string countryCode;  // ISO 3166-1 alpha-2, any letter case
        std::string countryName;
        std::string region;  // the service's own region text, kept as it came
    };
    /// Country code to country name, in table order.
    using CountryTable = std::vector<std::pair<std::string, std::string>>;
    /// Region key to its countries, in table order.
    using RegionTable = std::vector<std::pair<std::string, CountryTable>>;

    static constexpr const char* REQUEST_PATH = "/json/";
    /// The lookup endpoint: the setting "ip_lookup.url", else the shipped address.
    static std::string DefaultRequestUrl();

    /// `taskRunner` hosts the lookups (they end with it); `jsoner` reads the answers. Neither is owned;
    /// `jsoner` must outlive the module.
    UserLocationIP(Engine::Component& taskRunner, IJsonService& jsoner);
    /// Stops the lookups still running on the host.
    ~UserLocationIP() override;
    UserLocationIP(const UserLocationIP&) = delete;
    UserLocationIP& operator=(const UserLocationIP&) = delete;

    /// Lookups are not guarded against overlap: the last good answer to arrive wins.
    void RequestInfo(std::function<void(bool)> callback) override;
    std::string GetAddressInfo() const override { return m_Info.ipAddress; }
    std::string GetCountryName() const override { return m_Info.countryName; }
    std::string GetCountryCode() const override { return m_Info.countryCode; }
    /// The first region in table order listing the lower-cased code; overlaps go to the earlier region.
    std::string GetRegion() const override;
    bool IsRegionGDPR() const override;
    bool IsHasInfo() const override { return m_IsHasInfo; }

    /// The built-in region table: eight regions, their codes and lower-case English names.
    const RegionTable& RegionDB() const { return m_RegionDB; }

    const std::string REQUEST_INFO_URL;

private:
    Engine::Task IERequestInfo(std::function<void(bool)> callback);

    Engine::Ref<Engine::Component> m_TaskRunner;
    IJsonService* m_Jsoner;
    CountryInfoIP m_Info;
    bool m_IsHasInfo = false;
    RegionTable m_RegionDB;
    std::vector<Engine::TaskHandle> m_Lookups;
};

ENGINE_JSON_RECORD(UserLocationIP::CountryInfoIP, ipAddress, countryCode, countryName, region)

}  // namespace Qarn
