#include "platform/core/AppIdentity.h"

#include <mutex>

namespace Engine {

namespace {
struct IdentityState {
    std::mutex mutex;
    AppIdentity identity;
};
IdentityState& State() {
    static IdentityState state;
    return state;
}
}  // namespace

const AppIdentity& AppIdentity::Current() {
    // Set runs once, before the threads that read it start; the lock orders that hand-over.
    std::lock_guard lock(State().mutex);
    return State().identity;
}

void AppIdentity::Set(AppIdentity identity) {
    std::lock_guard lock(State().mutex);
    State().identity = std::move(identity);
}

}  // namespace Engine
