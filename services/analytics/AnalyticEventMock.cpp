/*
 * Writes events and user properties to the log and keeps copies in two bounded queues, both filled
 * through Keep.
 */
#include "services/analytics/AnalyticEventMock.h"

#include "platform/core/Log.h"

namespace Qarn {

namespace {
// T comes from the deque alone, which is why SetUserProperty can pass a braced pair.
template <class T>
void Keep(std::deque<T>& kept, T item) {
    // Equality is enough because each call adds one item, so the size never passes kKept.
    if (kept.size() == AnalyticEventMock::kKept)
        kept.pop_front();
    kept.push_back(std::move(item));
}
}  // namespace

void AnalyticEventMock::PushEvent(const std::string& eventName, float amount, AnalyticParamsPtr param) {
    AnalyticEventData pushed;
    pushed.eventName = eventName;
    pushed.value = amount;
    // The map is copied so that a caller changing its own afterwards does not alter the kept
    // event.
    pushed.param = std::make_shared<AnalyticParams>(param ? *param : AnalyticParams{});
    Keep(m_Pushed, std::move(pushed));
    Engine::Log::Info("AnalyticMockEvent: " + eventName);
    if (!param)
        return;
    for (const auto& [key, value] : *param) {
        Engine::Log::Info("Param key: " + key);
        Engine::Log::Info("Param value: " + Engine::SdkValueText(value));
    }
}

void AnalyticEventMock::SetUserProperty(const std::string& name, const std::string& property) {
    Keep(m_UserProperties, {name, property});
    Engine::Log::Info("AnalyticMock SetUserProperty: " + name + "; " + property);
}

}  // namespace Qarn
