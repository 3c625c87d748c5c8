#pragma once
// The set-up substitute for an SDK that is not part of this build: it always fails.

#include "services/analytics/ISetUpSdkService.h"

namespace Qarn {

class SetUpSdkMock final : public ISetUpSdkService {
public:
    /// Calls `callback(false)` at once on the caller's thread, when not empty.
    void Init(std::function<void(bool)> callback) override {
        if (callback)
            callback(false);
    }
    SdkState GetState() const override { return SdkState::FailInit; }
    bool IsReady() const override { return false; }
};

}  // namespace Qarn
