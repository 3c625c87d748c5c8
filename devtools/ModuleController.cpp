/*
 * Claims the static references for the first holder to wake; a later one destroys its own object
 * instead.
 */
#include "devtools/ModuleController.h"

#include "devtools/CheatCode.h"
#include "devtools/GoogleSheetToCSV.h"
#include "frame/DeveloperLog.h"
#include "platform/core/Application.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace QarnModules {

void ModuleController::StoreLogEnabled(bool enabled) {
    Qarn::DeveloperLog::StoreSwitch(enabled);
}

bool ModuleController::IsLogEnabledStored() {
    return Qarn::DeveloperLog::IsSwitchOn();
}

void ModuleController::Awake() {
    // Awake running again on the registered holder passes this test and refreshes the references.
    // The early return keeps a duplicate from replacing them with children that went with its
    // object.
    if (instance && instance.Get() != this) {
        GetWorld().DestroyImmediate(GetGameObject());
        return;
    }
    instance = this;
    GetWorld().DontDestroyOnLoad(GetGameObject());
    cheatCode = GetGameObject().GetComponentInChildren<CheatCode>(true);
    googleSheetToCsv = GetGameObject().GetComponentInChildren<GoogleSheetToCSV>(true);

    Engine::Application::SetTargetFrameRate(60);
    Qarn::DeveloperLog::ApplyStartupFilter();
}

}  // namespace QarnModules
