/*
 * Resolves a named setting to text and, for the numeric getters, parses that text whole. The
 * getters share Lookup, which reads the mutex-guarded map before the process environment; Set and
 * Clear touch only the map, so clearing it uncovers environment values again. Nothing is cached:
 * each read sees the latest Set.
 */
#include "platform/core/Settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/core/AppIdentity.h"
#include "platform/core/Log.h"

namespace Engine {

namespace {
struct SettingsState {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> values;
};
SettingsState& State() {
    static SettingsState state;
    return state;
}

bool Lookup(std::string_view name, std::string& out) {
    {
        // The value is copied out under the lock, since another thread may overwrite or clear the
        // entry once it is released.
        std::lock_guard lock(State().mutex);
        auto it = State().values.find(name);
        if (it != State().values.end()) {
            out = it->second;
            return true;
        }
    }
    // A variable that exists but is empty counts as found, so GetString then returns "" and not
    // the default.
    if (const char* env = std::getenv(Settings::EnvironmentName(name).c_str())) {
        out = env;
        return true;
    }
    return false;
}
}  // namespace

std::string Settings::EnvironmentName(std::string_view name) {
    std::string result = AppIdentity::Current().settingsPrefix;
    for (char c : name)
        result += std::isalnum(static_cast<unsigned char>(c))
                      ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                      : '_';
    return result;
}

std::string Settings::GetString(std::string_view name, std::string_view defaultValue) {
    std::string value;
    return Lookup(name, value) ? value : std::string(defaultValue);
}

long long Settings::GetInt(std::string_view name, long long defaultValue) {
    std::string text;
    if (!Lookup(name, text))
        return defaultValue;
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first character that does not fit: "12px" yields 12 with `end` at 'p',
    // so the end check rejects it. Out-of-range numbers fail through `error`.
    if (error != std::errc() || end != text.data() + text.size()) {
        Log::Warning("Setting " + std::string(name) + " is not a whole number; using its default");
        return defaultValue;
    }
    return value;
}

double Settings::GetDouble(std::string_view name, double defaultValue) {
    std::string text;
    if (!Lookup(name, text))
        return defaultValue;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // For empty text strtod consumes nothing and `end` already equals the text's end, so emptiness
    // needs its own test.
    if (text.empty() || end != text.c_str() + text.size()) {
        Log::Warning("Setting " + std::string(name) + " is not a number; using its default");
        return defaultValue;
    }
    return value;
}

void Settings::Set(std::string_view name, std::string_view value) {
    std::lock_guard lock(State().mutex);
    State().values[std::string(name)] = std::string(value);
}

void Settings::Clear() {
    std::lock_guard lock(State().mutex);
    State().values.clear();
}

}  // namespace Engine
