#include "devtools/ModuleController.h"

#include "devtools/CheatCode.h"
#include "devtools/GoogleSheetToCSV.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace QarnModules {

void ModuleController::StoreLogEnabled(bool /*enabled*/) {
    // UNFINISHED: waits for the engine's preference store facade (platform/data/PlayerPrefs.h).
}

bool ModuleController::IsLogEnabledStored() {
    // UNFINISHED: waits for the engine's preference store facade (platform/data/PlayerPrefs.h).
    return false;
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
