#pragma once
// The development host's secure data service: every value through the engine's encrypted-preferences
// utility (Engine::EncryptedPrefs::Shared), records as JSON text made by the JSON service.

#include "persistence/IDataService.h"
#include "persistence/IJsonService.h"
#include "persistence/IRawEntrySource.h"

namespace Qarn {

class SecurePrefsUtilModule : public IDataService, public IRawEntrySource {
public:
    /// `jsonService` is not owned and must outlive the store.
    explicit SecurePrefsUtilModule(IJsonService& jsonService) : jsonService(jsonService) {}

    using IDataService::GetObject;
    using IDataService::SetObject;

    void SetInt(std::string_view key, std::int32_t value) override;
    void SetBool(std::string_view key, bool value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void SetObject(std::string_view key, Engine::Json::ConstValueRef value) override;
    std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) override;
    bool GetBool(std::string_view key, bool defaultValue) override;
    float GetFloat(std::string_view key, float defaultValue) override;
    std::string GetString(std::string_view key, std::string_view defaultValue) override;
    /// The stored text (empty when absent) goes to the JSON service untested.
    bool GetObject(std::string_view key, Engine::Json::ValueRef target) override;
    bool Save() override;
    void Load(std::function<void()> callback) override;
    bool HasKey(std::string_view key) override;
    /// The entry as the preference store holds it (encrypted for the secure stores).
    std::optional<std::string> GetRawEntry(std::string_view key) override;

    IJsonService& jsonService;
};

}  // namespace Qarn
