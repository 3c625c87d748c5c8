#pragma once
// The economy's tuning values, set in the scene from the tuning asset (GameTuning.h).

#include <cstdint>

#include "persistence/PlayerSecret.h"
#include "platform/core/Component.h"

namespace ArmyBattle {

/// The most units one side of a fight may field: the soldiers a player owns and the enemies of a
/// level. Set-up and fight grow with the army; at this size a level still sets up in a moment and a
/// fight stays playable. A tuned count beyond it is clamped, with a warning, where it is used; a stored
/// one is brought down to it, with a warning, when the record is read (the same bound).
inline constexpr std::int32_t kMaxArmySize = 2000;
/// The highest stored level played (zero-based). Levels grow their armies, so the bound is the army
/// bound: no level past it can be fielded in full.
inline constexpr std::int32_t kMaxLevel = kMaxArmySize;
/// The stored record's bounds (the data controller brings a record beyond them down to them).
inline constexpr Qarn::PlayerSecretBounds kPlayerSecretBounds{.maxLevel = kMaxLevel,
                                                              .maxUnitCount = kMaxArmySize};

class ValueConfig final : public Engine::Component {
public:
    std::int32_t StartGold = 0;         // coins given to a player whose record never held coins
    std::int32_t KillGold = 0;          // coins added to the level's purse per killed enemy
    std::int32_t StartNumberAlly = 0;   // soldiers of a new player; also the base of the price formula
    std::int32_t StartNumberEnemy = 0;  // enemies at zero-based level 0
    std::int32_t EnemyEachLevel = 0;    // enemies added per level
};

}  // namespace ArmyBattle
