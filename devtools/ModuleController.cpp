#include "devtools/ModuleController.h"

#include "devtools/CheatCode.h"
#include "devtools/GoogleSheetToCSV.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/data/PlayerPrefs.h"

namespace QarnModules {

void ModuleController::StoreLogEnabled(bool enabled) {
    Engine::PlayerPrefs::SetInt(LOG_ENABLED_KEY, enabled ? 1 : 0);
    Engine::PlayerPrefs::Save();
}

bool ModuleController::IsLogEnabledStored() {
    return Engine::PlayerPrefs::GetInt(LOG_ENABLED_KEY, 0) == 1;
}

void ModuleController::Awake() {
    if (instance && instance.Get() != this) {
        GetWorld().DestroyImmediate(GetGameObject());
        return;
    }
    instance = this;
    GetWorld().DontDestroyOnLoad(GetGameObject());
    cheatCode = GetGameObject().GetComponentInChildren<CheatCode>(true);
    googleSheetToCsv = GetGameObject().GetComponentInChildren<GoogleSheetToCSV>(true);

    Engine::Application::SetTargetFrameRate(60);
    bool everything = IsLogEnabledStored() || Engine::Application::IsDevelopmentHost();
    Engine::Log::SetFilter(everything ? Engine::LogType::Log : Engine::LogType::Warning);
}

}  // namespace QarnModules
