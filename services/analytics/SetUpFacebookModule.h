#pragma once
// Brings the social SDK (Engine::SocialSdk) up. Its completion arrives on another thread: the state
// change and the log lines happen there, and the callback is handed to the main-thread dispatcher.
// A failed set-up returns to NotInit, so Init may be asked again; a call while initialising or after
// success is refused with an error line and its callback is dropped.

#include <atomic>
#include <memory>

#include "services/analytics/ISetUpSdkService.h"

namespace Qarn {

class SetUpFacebookModule final : public ISetUpSdkService {
public:
    SetUpFacebookModule();

    void Init(std::function<void(bool)> callback) override;
    /// Any thread.
    SdkState GetState() const override { return m_State->load(); }
    /// The social SDK's own is-initialised flag.
    bool IsReady() const override;

private:
    // Shared with the completion handler, which may outlive the module.
    std::shared_ptr<std::atomic<SdkState>> m_State;
};

}  // namespace Qarn
