#include "persistence/DataController.h"

#include <chrono>
#include <ctime>
#include <exception>

#include "frame/Pool.h"
#include "persistence/IDataProvider.h"
#include "persistence/IDataService.h"
#include "persistence/IRawEntrySource.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/PlayerPrefs.h"

namespace Qarn {

namespace {
std::string UtcTimestamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}
}  // namespace

IDataService& DataController::Secure() {
    // The services controller binds its stores on first need; the data controller may be first.
    return *m_ServicesController->DataSecure();
}

void DataController::Awake() {
    m_ServicesController = GetWorld().FindObjectOfType<IDataProvider>();
    if (!m_ServicesController) {
        Engine::Log::Error(
            "DataController needs a services controller in the scene; progress will not be saved");
        return;
    }
    m_ServicesController->Init();
    dataService = &Secure();
    LoadData();
}

void DataController::LoadData() {
    IDataService& store = Secure();
    PlayerSecret fresh;
    try {
        PlayerSecret loaded = store.GetObject<PlayerSecret>(PLAYER_DATA_KEY, fresh);
        // Something is stored but reads as absent: it could not be decrypted or failed its digest.
        auto* raw = dynamic_cast<IRawEntrySource*>(&store);
        bool present = raw ? raw->GetRawEntry(PLAYER_DATA_KEY).has_value() : store.HasKey(PLAYER_DATA_KEY);
        if (present && store.GetString(PLAYER_DATA_KEY, "").empty())
            KeepDamagedRecord("it cannot be decrypted");
        Pool::Set<PlayerSecret>(std::make_shared<PlayerSecret>(loaded));
    } catch (const std::exception& error) {
        KeepDamagedRecord(std::string("it cannot be read: ") + error.what());
        Pool::Set<PlayerSecret>(std::make_shared<PlayerSecret>(fresh));
    }
}

void DataController::KeepDamagedRecord(std::string_view reason) {
    auto* raw = dynamic_cast<IRawEntrySource*>(dataService);
    std::optional<std::string> stored = raw ? raw->GetRawEntry(PLAYER_DATA_KEY) : std::nullopt;
    if (!stored) {
        Engine::Log::Error("The stored player record is damaged (" + std::string(reason) +
                           ") and its stored text could not be copied; starting from the defaults");
        return;
    }
    m_DamagedKey = std::string(PLAYER_DATA_KEY) + ".damaged." + UtcTimestamp();
    Engine::PlayerPrefs::SetString(m_DamagedKey, *stored);
    // Kept durable at once: the first save of the new record must never come before the copy.
    Engine::PlayerPrefs::Save();
    Engine::Log::Error("The stored player record is damaged (" + std::string(reason) +
                       "); its stored text was kept in the preference store under \"" + m_DamagedKey +
                       "\"; starting from the defaults");
}

void DataController::Start() {
    playerData = Pool::Get<PlayerSecret>();
}

void DataController::SaveData() {
    if (playerData)
        Secure().SetObject(PLAYER_DATA_KEY, *playerData);
    dataService->Save();
}

void DataController::OnApplicationPause(bool paused) {
    if (paused && dataService)
        SaveData();
}

void DataController::OnApplicationQuit() {
    // Stopping on an error must leave the stored progress as it was.
    if (Engine::Application::ExitCode() != 0)
        return;
    if (dataService)
        SaveData();
}

}  // namespace Qarn
