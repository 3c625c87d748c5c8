/*
 * Keeps values and records in the engine's preference store without encrypting them. Booleans and
 * records are first turned into integers and JSON text, then take this class's own integer and
 * text paths, and reads mirror that. Nothing is cached here, so instances share what the
 * preference store holds.
 */
#include "persistence/PrefsModule.h"

#include "platform/data/PlayerPrefs.h"

namespace Qarn {

using Engine::PlayerPrefs;

void PrefsModule::SetInt(std::string_view key, std::int32_t value) {
    PlayerPrefs::SetInt(key, value);
}
void PrefsModule::SetBool(std::string_view key, bool value) {
    SetInt(key, value ? 1 : 0);
}
void PrefsModule::SetFloat(std::string_view key, float value) {
    PlayerPrefs::SetFloat(key, value);
}
void PrefsModule::SetString(std::string_view key, std::string_view value) {
    PlayerPrefs::SetString(key, value);
}

void PrefsModule::SetObject(std::string_view key, Engine::Json::ConstValueRef value) {
    SetString(key, jsonService.ToJson(value));
}

std::int32_t PrefsModule::GetInt(std::string_view key, std::int32_t defaultValue) {
    return PlayerPrefs::GetInt(key, defaultValue);
}

bool PrefsModule::GetBool(std::string_view key, bool defaultValue) {
    // A missing key reads as -1 and gives the caller's default, while a stored 0 stays false even
    // when that default is true.
    return BoolFromStoredInt(GetInt(key, -1), defaultValue);
}

float PrefsModule::GetFloat(std::string_view key, float defaultValue) {
    return PlayerPrefs::GetFloat(key, defaultValue);
}

std::string PrefsModule::GetString(std::string_view key, std::string_view defaultValue) {
    return PlayerPrefs::GetString(key, defaultValue);
}

bool PrefsModule::GetObject(std::string_view key, Engine::Json::ValueRef target) {
    std::string json = GetString(key, "");
    // Absent and empty text stop here, because some JSON services throw on empty text; false makes
    // the typed GetObject return the caller's default.
    if (json.empty())
        return false;
    return jsonService.FromJson(json, target);
}

bool PrefsModule::Save() {
    return PlayerPrefs::Save();
}

void PrefsModule::Load(std::function<void()> /*callback*/) {}

bool PrefsModule::HasKey(std::string_view key) {
    return PlayerPrefs::HasKey(key);
}

std::optional<std::string> PrefsModule::GetRawEntry(std::string_view key) {
    // Tested first so that an entry holding empty text comes back as an empty string, not as none.
    if (!Engine::PlayerPrefs::HasKey(key))
        return std::nullopt;
    return Engine::PlayerPrefs::GetString(key, "");
}

}  // namespace Qarn
