/*
 * Formats both numbers with the culture current at the call; the vector overload passes its
 * components to the two-float one, so both print alike.
 */
#include "frame/LogHelper.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/data/Culture.h"

void LogHelper::Log(float x, float y, std::string_view label) {
    const Engine::Culture& culture = Engine::Culture::Current();
    Engine::Log::Info(label);
    Engine::Log::Info("x: " + culture.FormatFloat(x));
    Engine::Log::Info("y: " + culture.FormatFloat(y));
}

void LogHelper::Log(Engine::Vector2 v, std::string_view label) {
    Log(v.x, v.y, label);
}
