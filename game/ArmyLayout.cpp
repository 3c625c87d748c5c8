/*
 * Computes a unit's slot from its index, the side's size and the side, with no stored state.
 */
#include "game/ArmyLayout.h"

#include <cmath>

namespace ArmyBattle {

int ArmyBlockCount(int count, bool isAlly) {
    if (isAlly)
        return 1;
    return count <= 20 ? 1 : count <= 30 ? 2 : 3;
}

ArmySlot ArmyLayoutSlot(int index, int count, bool isAlly) {
    const int blocks = ArmyBlockCount(count, isAlly);
    // Integer division comes first: 25 enemies give 2 blocks, 25 / 2 = 12 and 4 columns; index 21
    // is k = 10 in block 1, so x = 1, z = -1 and big.
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count / blocks))));
    const float rowSign = isAlly ? 1.0f : -1.0f;
    const int k = index / blocks;
    ArmySlot slot;
    slot.block = index % blocks;
    slot.localPosition = {kArmySpacing * static_cast<float>(k % columns), 0,
                          kArmySpacing * rowSign * static_cast<float>(k / columns)};
    slot.big = k >= 10 && k % 10 == 0;
    return slot;
}

}  // namespace ArmyBattle
