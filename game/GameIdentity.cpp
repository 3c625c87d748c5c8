/*
 * Builds the game's fixed identity values and passes them to the framework's static setter.
 */
#include "game/GameIdentity.h"

namespace ArmyBattle {

Engine::AppIdentity GameIdentity() {
    // These designated initializers must keep the order in which AppIdentity declares its fields,
    // or this won't compile.
    return {.displayName = "Army Battle",
            .settingsPrefix = "ARMYBATTLE_",
            .userAgent = "ArmyBattle",
            .folderName = "armybattle",
            .devPrefsPassPhrase = "armybattle-development-host-prefs",
            .devPrefsSalt = "armybattle.dev-prefs.v1"};
}

void UseGameIdentity() {
    Engine::AppIdentity::Set(GameIdentity());
}

}  // namespace ArmyBattle
