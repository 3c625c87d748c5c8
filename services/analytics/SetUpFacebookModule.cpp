/*
 * Guards the social SDK's start with one shared atomic state, so that a second request cannot
 * overlap a running one. Init either finds the SDK already up or starts it and lets the completion
 * settle the state; both ways activate the app and end in HandOver.
 */
#include "services/analytics/SetUpFacebookModule.h"

#include <utility>

#include "platform/core/Log.h"
#include "platform/core/MainThreadDispatcher.h"
#include "platform/sdk/SocialSdk.h"

namespace Qarn {

namespace {
void HandOver(const std::function<void(bool)>& callback, bool ready) {
    if (!callback)
        return;
    Engine::MainThreadDispatcher::Enqueue([callback, ready] { callback(ready); });
}
}  // namespace

SetUpFacebookModule::SetUpFacebookModule()
    : m_State(std::make_shared<std::atomic<SdkState>>(SdkState::NotInit)) {}

bool SetUpFacebookModule::IsReady() const {
    return Engine::SocialSdk::Current().IsInitialized();
}

void SetUpFacebookModule::Init(std::function<void(bool)> callback) {
    const SdkState state = m_State->load();
    if (state == SdkState::Initialized) {
        Engine::Log::Error("Call Init Facebook but initialized");
        return;
    }
    if (state == SdkState::Initializing) {
        Engine::Log::Error("Call Init Facebook while initializing");
        return;
    }
    Engine::SocialSdk& sdk = Engine::SocialSdk::Current();
    // Other code may have brought the SDK up, so success is reported without passing through
    // Initializing.
    if (sdk.IsInitialized()) {
        m_State->store(SdkState::Initialized);
        sdk.ActivateApp();
        Engine::Log::Info("Facebook init done");
        HandOver(callback, true);
        return;
    }
    // Stored before the SDK starts: stored afterwards, it could overwrite the completion's result
    // and make every later Init be refused.
    m_State->store(SdkState::Initializing);
    // Runs on the SDK's thread; the SDK outlives its own completion.
    sdk.Init([stateRef = m_State, sdkRef = &sdk, callback = std::move(callback)] {
        const bool ready = sdkRef->IsInitialized();
        if (ready) {
            stateRef->store(SdkState::Initialized);
            sdkRef->ActivateApp();
            Engine::Log::Info("Facebook init done");
        } else {
            stateRef->store(SdkState::NotInit);
            Engine::Log::Error("Facebook init fail");
        }
        HandOver(callback, ready);
    });
}

}  // namespace Qarn
