/*
 * Reads and writes the stored switch and turns it into the lowest level the log lets through.
 */
#include "frame/DeveloperLog.h"

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"

namespace Qarn {

bool DeveloperLog::IsSwitchOn() {
    return Engine::PlayerPrefs::GetInt(SWITCH_KEY, 0) == 1;
}

// Leaves the current filter alone; a new value counts from the next ApplyStartupFilter call.
void DeveloperLog::StoreSwitch(bool on) {
    Engine::PlayerPrefs::SetInt(SWITCH_KEY, on ? 1 : 0);
    Engine::PlayerPrefs::Save();
}

void DeveloperLog::ApplyStartupFilter() {
    const bool everything = Engine::Application::IsDevelopmentHost() || IsSwitchOn();
    Engine::Log::SetFilter(everything ? Engine::LogType::Log : Engine::LogType::Warning);
}

}  // namespace Qarn
