#include "services/analytics/AnalyticEventMock.h"

#include "platform/core/Log.h"

namespace Qarn {

void AnalyticEventMock::PushEvent(const std::string& eventName, float, AnalyticParamsPtr param) {
    Engine::Log::Info("AnalyticMockEvent: " + eventName);
    if (!param)
        return;
    for (const auto& [key, value] : *param) {
        Engine::Log::Info("Param key: " + key);
        Engine::Log::Info("Param value: " + Engine::SdkValueText(value));
    }
}

void AnalyticEventMock::SetUserProperty(const std::string& name, const std::string& property) {
    Engine::Log::Info("AnalyticMock SetUserProperty: " + name + "; " + property);
}

}  // namespace Qarn
