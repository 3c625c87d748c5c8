#pragma once
// A notification of a simulated SDK: handlers subscribe with a lifetime token and are skipped once the
// token has expired, so a subscriber that goes away never needs to unsubscribe and is never called late.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Engine {

template <class... Args>
class SdkEvent {
public:
    using Handler = std::function<void(Args...)>;

    /// Adds `handler`, called on every later Raise while `lifetime` lives. An empty handler is ignored.
    void Subscribe(std::weak_ptr<const void> lifetime, Handler handler) {
        if (handler)
            m_Handlers.push_back({std::move(lifetime), std::move(handler)});
    }

    /// Calls the live handlers in subscription order. Handlers subscribed during the call wait for the
    /// next Raise; expired ones are dropped.
    void Raise(Args... args) {
        std::erase_if(m_Handlers, [](const Entry& entry) { return entry.lifetime.expired(); });
        std::vector<Entry> snapshot = m_Handlers;
        for (const Entry& entry : snapshot)
            if (auto alive = entry.lifetime.lock())
                entry.handler(args...);
    }

    /// Handlers whose lifetime still lives.
    std::size_t HandlerCount() const {
        std::size_t count = 0;
        for (const Entry& entry : m_Handlers)
            count += entry.lifetime.expired() ? 0 : 1;
        return count;
    }

private:
    struct Entry {
        std::weak_ptr<const void> lifetime;
        Handler handler;
    };
    std::vector<Entry> m_Handlers;
};

}  // namespace Engine
