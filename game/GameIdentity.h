#pragma once
// The game's own names and built-in secrets, as the framework takes them (Engine::AppIdentity): the
// ARMYBATTLE_ settings prefix, the User-Agent, the folder name and the development host store's pass
// phrase and salt. These values are part of what the game has stored on players' machines: changing the
// pass phrase or the salt leaves the development host's stored entries unreadable.

#include "platform/core/AppIdentity.h"

namespace ArmyBattle {

Engine::AppIdentity GameIdentity();

/// Gives the game's identity to the framework; the program's first step.
void UseGameIdentity();

}  // namespace ArmyBattle
