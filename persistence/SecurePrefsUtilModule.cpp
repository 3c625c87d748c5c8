/*
 * Adapts the data service interface to the engine's shared encrypted-preferences utility. Booleans
 * and records are reduced to integers and JSON text, then follow the same paths as plain integers
 * and strings. Single values go through the utility, while committing and raw reads go to the
 * preference store directly.
 */
#include "persistence/SecurePrefsUtilModule.h"

#include "platform/data/EncryptedPrefs.h"
#include "platform/data/PlayerPrefs.h"

namespace Qarn {

namespace {
Engine::EncryptedPrefs& Utility() {
    // One shared instance serves the whole process, so separate modules read and write the same
    // entries.
    return Engine::EncryptedPrefs::Shared();
}
}  // namespace

void SecurePrefsUtilModule::SetInt(std::string_view key, std::int32_t value) {
    Utility().SetInt(key, value);
}
void SecurePrefsUtilModule::SetBool(std::string_view key, bool value) {
    SetInt(key, value ? 1 : 0);
}
void SecurePrefsUtilModule::SetFloat(std::string_view key, float value) {
    Utility().SetFloat(key, value);
}
void SecurePrefsUtilModule::SetString(std::string_view key, std::string_view value) {
    Utility().SetString(key, value);
}

void SecurePrefsUtilModule::SetObject(std::string_view key, Engine::Json::ConstValueRef value) {
    SetString(key, jsonService.ToJson(value));
}

std::int32_t SecurePrefsUtilModule::GetInt(std::string_view key, std::int32_t defaultValue) {
    return Utility().GetInt(key, defaultValue);
}

bool SecurePrefsUtilModule::GetBool(std::string_view key, bool defaultValue) {
    // For example, a stored 1 gives true and 0 gives false, while a missing key yields -1 and so
    // the caller's default.
    return BoolFromStoredInt(GetInt(key, -1), defaultValue);
}

float SecurePrefsUtilModule::GetFloat(std::string_view key, float defaultValue) {
    return Utility().GetFloat(key, defaultValue);
}

std::string SecurePrefsUtilModule::GetString(std::string_view key, std::string_view defaultValue) {
    return Utility().GetString(key, defaultValue);
}

bool SecurePrefsUtilModule::GetObject(std::string_view key, Engine::Json::ValueRef target) {
    // Empty text is not filtered out, so with EngineJsonModule a missing record throws instead of
    // giving false.
    return jsonService.FromJson(GetString(key, ""), target);
}

bool SecurePrefsUtilModule::Save() {
    // Commits the whole preference store, so plain entries still pending there are written along
    // with the encrypted ones.
    return Engine::PlayerPrefs::Save();
}

void SecurePrefsUtilModule::Load(std::function<void()> /*callback*/) {}

bool SecurePrefsUtilModule::HasKey(std::string_view key) {
    return Utility().HasKey(key);
}

std::optional<std::string> SecurePrefsUtilModule::GetRawEntry(std::string_view key) {
    // The lookup needs the utility's stored name, since the plain key is not what the preference
    // store uses. The text is returned undecrypted, so an unreadable entry can still be copied.
    std::string name = Engine::EncryptedPrefs::Shared().StoredName(key);
    if (!Engine::PlayerPrefs::HasKey(name))
        return std::nullopt;
    return Engine::PlayerPrefs::GetString(name, "");
}

}  // namespace Qarn
