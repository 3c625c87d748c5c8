#include "persistence/DataController.h"

#include "frame/Pool.h"
#include "persistence/IDataProvider.h"
#include "persistence/IDataService.h"
#include "persistence/StoredRecord.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace Qarn {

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
    RecordRead read;
    auto loaded = LoadRecordOrDefaults<PlayerSecret>(Secure(), PLAYER_DATA_KEY, "player record", &read);
    m_DamagedKey = read.keptAs;
    if (std::string changed = BringWithinFieldableBounds(loaded, recordBounds); !changed.empty())
        Engine::Log::Warning("The stored player record holds more than the game fields: " + changed);
    Pool::Set<PlayerSecret>(std::make_shared<PlayerSecret>(loaded));
}

void DataController::Start() {
    playerData = Pool::Get<PlayerSecret>();
}

void DataController::WriteRecord() {
    // Between Awake and Start the store is bound but playerData is still null; a pause then
    // commits the store without touching the record.
    if (dataService && playerData)
        Secure().SetObject(PLAYER_DATA_KEY, *playerData);
}

bool DataController::SaveData() {
    WriteRecord();
    // Dereferenced untested, so callers must check dataService first, as the checkpoint, pause and
    // quit paths do.
    if (dataService->Save())
        return true;
    Engine::Log::Error("The player's progress could not be saved; it stays in memory for the next save");
    return false;
}

bool DataController::SaveCheckpoint() {
    // Having no store counts as success; false means a save was tried and failed.
    return !dataService || SaveData();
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
