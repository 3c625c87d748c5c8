#pragma once
// Whoever owns the data services (the services controller) as the player-data controller sees it:
// the stores are made on first need, by whichever side asks first.

namespace Qarn {

class IDataService;

class IDataProvider {
public:
    virtual ~IDataProvider() = default;
    /// Makes the stores if they are not made yet; later calls do nothing.
    virtual void Init() = 0;
    /// The secure store, made first if needed. Not owned by the caller.
    virtual IDataService* DataSecure() = 0;
};

}  // namespace Qarn
