#pragma once
// Brings one SDK up and tells whether it is ready.

#include <functional>

#include "services/analytics/SdkState.h"

namespace Qarn {

class ISetUpSdkService {
public:
    virtual ~ISetUpSdkService() = default;

    /// Starts the set-up; `callback(ready)` runs on the main thread when it ends. May be empty.
    virtual void Init(std::function<void(bool)> callback) = 0;
    virtual SdkState GetState() const = 0;
    virtual bool IsReady() const = 0;
};

}  // namespace Qarn
