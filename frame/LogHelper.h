#pragma once
// Quick coordinate logging: three information lines, the label, then "x: " and "y: " with the values
// in the current culture's number form.

#include <string_view>

#include "platform/core/Math.h"

class LogHelper {
public:
    static void Log(float x, float y, std::string_view label);
    static void Log(Engine::Vector2 v, std::string_view label);
};
