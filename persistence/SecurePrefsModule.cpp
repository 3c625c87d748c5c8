/*
 * Adapts the data service interface to SecurityPrefs, which encrypts each value and hides its key
 * name. Records become JSON text and booleans integers before they are encrypted. The class keeps
 * no entries of its own, so reads go back to the encrypted store and decrypt again.
 */
#include "persistence/SecurePrefsModule.h"

#include "persistence/SecurityPrefs.h"
#include "platform/data/PlayerPrefs.h"

namespace Qarn {

void SecurePrefsModule::SetInt(std::string_view key, std::int32_t value) {
    SecurityPrefs::SetInt(key, value);
}
void SecurePrefsModule::SetBool(std::string_view key, bool value) {
    SecurityPrefs::SetInt(key, value ? 1 : 0);
}
void SecurePrefsModule::SetFloat(std::string_view key, float value) {
    SecurityPrefs::SetFloat(key, value);
}
void SecurePrefsModule::SetString(std::string_view key, std::string_view value) {
    SecurityPrefs::SetString(key, value);
}

void SecurePrefsModule::SetObject(std::string_view key, Engine::Json::ConstValueRef value) {
    SetString(key, jsonService.ToJson(value));
}

std::int32_t SecurePrefsModule::GetInt(std::string_view key, std::int32_t defaultValue) {
    return SecurityPrefs::GetInt(key, defaultValue);
}

bool SecurePrefsModule::GetBool(std::string_view key, bool defaultValue) {
    // The -1 also comes back for an entry that fails its digest, so such an entry gives the
    // caller's default.
    return BoolFromStoredInt(SecurityPrefs::GetInt(key, -1), defaultValue);
}

float SecurePrefsModule::GetFloat(std::string_view key, float defaultValue) {
    return SecurityPrefs::GetFloat(key, defaultValue);
}

std::string SecurePrefsModule::GetString(std::string_view key, std::string_view defaultValue) {
    return SecurityPrefs::GetString(key, defaultValue);
}

bool SecurePrefsModule::GetObject(std::string_view key, Engine::Json::ValueRef target) {
    // An absent entry arrives as empty text and the JSON service decides: JsonSerializerModule
    // reports none, EngineJsonModule throws.
    return jsonService.FromJson(GetString(key, ""), target);
}

bool SecurePrefsModule::Save() {
    return SecurityPrefs::Save();
}

void SecurePrefsModule::Load(std::function<void()> /*callback*/) {}

bool SecurePrefsModule::HasKey(std::string_view key) {
    return SecurityPrefs::HasKey(key);
}

std::optional<std::string> SecurePrefsModule::GetRawEntry(std::string_view key) {
    // The preference store knows the entry only by its hashed name. Presence is tested there and
    // not with SecurityPrefs::HasKey, which decrypts and would throw on the very entries that need
    // to be kept aside.
    std::string name = SecurityPrefs::StoredName(key);
    if (!Engine::PlayerPrefs::HasKey(name))
        return std::nullopt;
    return Engine::PlayerPrefs::GetString(name, "");
}

}  // namespace Qarn
