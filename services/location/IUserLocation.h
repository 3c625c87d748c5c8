#pragma once
// Where the device is, from its public IP address: country, world region and the GDPR test.

#include <functional>
#include <string>

namespace Qarn {

class IUserLocation {
public:
    virtual ~IUserLocation() = default;
    /// Starts one lookup; `callback` (may be none) learns whether it brought a good answer.
    virtual void RequestInfo(std::function<void(bool)> callback) = 0;
    virtual std::string GetAddressInfo() const = 0;
    virtual std::string GetCountryName() const = 0;
    virtual std::string GetCountryCode() const = 0;
    /// The region key of the country ("gdpr", "europe", ...), or the empty text.
    virtual std::string GetRegion() const = 0;
    /// Always true in the development host; elsewhere true when the region is "gdpr".
    virtual bool IsRegionGDPR() const = 0;
    /// A good answer has arrived in this run.
    virtual bool IsHasInfo() const = 0;
};

}  // namespace Qarn
