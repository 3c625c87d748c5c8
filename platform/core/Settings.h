#pragma once
// Named settings with shipped defaults: endpoints, limits and built-in secrets. A value comes from
// Set (the command line's --set NAME=VALUE), else the environment variable <prefix><NAME> (the
// application's prefix, AppIdentity; NAME in upper case, every character that is not a letter or digit
// turned into '_'), else the caller's default.
// Values are never logged here.

#include <string>
#include <string_view>

namespace Engine {

class Settings {
public:
    static std::string GetString(std::string_view name, std::string_view defaultValue);
    /// A value that is not a whole number falls back to the default (and is logged by name).
    static long long GetInt(std::string_view name, long long defaultValue);
    static double GetDouble(std::string_view name, double defaultValue);
    static void Set(std::string_view name, std::string_view value);
    static void Clear();
    /// "http.body_cap" -> "<prefix>HTTP_BODY_CAP", such as "QARN_HTTP_BODY_CAP".
    static std::string EnvironmentName(std::string_view name);
};

}  // namespace Engine
