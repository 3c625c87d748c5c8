#pragma once
// The player's persistent progress record. One instance lives in the data pool; the game changes it
// in place and the player-data controller stores it as JSON under "PlayerData".

#include <cstdint>
#include <string>

#include "platform/data/JsonRecord.h"

namespace Qarn {

/// The largest army the game fields on one side (soldiers owned, enemies of a level). Shared by the
/// stored record's range rules and the game's own limits, so a stored value the game would have to
/// clamp is caught as damage when it is read.
inline constexpr std::int32_t MAX_ARMY_SIZE = 2000;
/// The highest stored level accepted (zero-based). Levels grow their armies, so the bound is the army
/// bound: no level past it can be fielded in full.
inline constexpr std::int32_t MAX_LEVEL = MAX_ARMY_SIZE;

struct PlayerSecret {
    bool isNoAds = false;
    std::int32_t highScore = 0;
    std::int32_t currentUnitCount = 0;  // soldiers owned
    std::int32_t level = 0;             // zero-based
    std::int32_t money = -1;            // coins; -1: never set (a new player)
    bool isVibrate = true;

    /// Puts every field back to its default.
    void Init() { *this = PlayerSecret{}; }
};
ENGINE_JSON_RECORD(PlayerSecret, isNoAds, highScore, currentUnitCount, level, money, isVibrate)

/// Why a read record is outside the ranges the game can play (level and soldiers from 0 to their
/// maximum, coins at least -1), empty when it is within them.
inline std::string PlayerSecretRangeProblem(const PlayerSecret& record) {
    auto outside = [](const char* name, std::int32_t value, std::int32_t low, std::int32_t high) {
        if (value >= low && value <= high)
            return std::string();
        return std::string(name) + " " + std::to_string(value) + " is outside " + std::to_string(low) +
               " to " + std::to_string(high);
    };
    if (auto problem = outside("level", record.level, 0, MAX_LEVEL); !problem.empty())
        return problem;
    if (auto problem = outside("currentUnitCount", record.currentUnitCount, 0, MAX_ARMY_SIZE);
        !problem.empty())
        return problem;
    if (record.money < -1)
        return "money " + std::to_string(record.money) + " is below -1";
    return {};
}

}  // namespace Qarn
