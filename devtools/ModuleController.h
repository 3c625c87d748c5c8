#pragma once
// The holder of the developer modules: one scene object that survives scene loads and publishes the
// cheat panel and the sheet downloader found under it. When created it also sets the frame rate to 60
// and the start-up log filter (frame/DeveloperLog.h): everything when the developer log switch
// (LOG_ENABLED_KEY in the preference store) is 1 or in the development host, else warnings and errors
// only. A second holder destroys itself, with everything under it, as soon as it is created.

#include <string_view>

#include "frame/DeveloperLog.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace QarnModules {

class CheatCode;
class GoogleSheetToCSV;

class ModuleController : public Engine::Component {
public:
    /// Key of the developer log switch in the engine's preference store (an integer, 1 or 0).
    static constexpr std::string_view LOG_ENABLED_KEY = Qarn::DeveloperLog::SWITCH_KEY;

    /// The one live holder; none before the first is created and after it is destroyed.
    static inline Engine::Ref<ModuleController> instance;
    /// The first panel under the holder (inactive ones included), or none.
    static inline Engine::Ref<CheatCode> cheatCode;
    /// The first sheet downloader under the holder (inactive ones included), or none.
    static inline Engine::Ref<GoogleSheetToCSV> googleSheetToCsv;

    /// Stores the developer log switch (1 for all messages, 0 for warnings and errors) and saves it.
    static void StoreLogEnabled(bool enabled);
    /// True when the preference store holds 1 under LOG_ENABLED_KEY.
    static bool IsLogEnabledStored();

    /// Created before the panel and the controllers that register entries in it.
    int ExecutionOrder() const override { return -100; }

protected:
    void Awake() override;
};

}  // namespace QarnModules
