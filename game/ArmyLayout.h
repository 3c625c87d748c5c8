#pragma once
// Where the army layout puts a side's units: the player's army in one block, enemies in one block up to
// 20, two up to 30 and three beyond. Unit i goes to block i mod g as that block's unit k = i / g, in a
// grid of c = ceil(sqrt(n / g)) columns along local +x and rows 0.5 apart along local +z (player) or
// -z (enemies). Every tenth unit of a block after the first ten is big. Shared by the game controller,
// which places the units, and the scene builder, which frames the largest armies it must show.

#include "platform/core/Math.h"

namespace ArmyBattle {

/// Distance between neighbouring units of a block, along either axis.
inline constexpr float kArmySpacing = 0.5f;

/// One unit's place: its block (an index into the enemy block list; always 0 for the player) and its
/// position in that block's local space.
struct ArmySlot {
    int block = 0;
    Engine::Vector3 localPosition{0, 0, 0};
    bool big = false;
};

/// Blocks a side of `count` units is split into.
int ArmyBlockCount(int count, bool isAlly);
/// The slot of unit `index` (0 <= index < count) of a side of `count` units.
ArmySlot ArmyLayoutSlot(int index, int count, bool isAlly);

}  // namespace ArmyBattle
