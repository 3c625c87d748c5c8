#pragma once
// The player's persistent progress record. One instance lives in the data pool; the game changes it
// in place and the player-data controller stores it as JSON under "PlayerData".

#include <cstdint>
#include <string>

#include "platform/data/JsonRecord.h"

namespace Qarn {

/// The largest army the game fields on one side (soldiers owned, enemies of a level). Shared by the
/// stored record's bounds and the game's own limits.
inline constexpr std::int32_t MAX_ARMY_SIZE = 2000;
/// The highest stored level played (zero-based). Levels grow their armies, so the bound is the army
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

/// Brings a read record's level and soldier count down to what the game can field (MAX_LEVEL,
/// MAX_ARMY_SIZE) and says what it changed, empty when nothing. Everything else, negative values
/// included, is played as stored.
inline std::string BringWithinFieldableBounds(PlayerSecret& record) {
    std::string changed;
    auto bound = [&changed](const char* name, std::int32_t& value, std::int32_t high) {
        if (value <= high)
            return;
        changed += (changed.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(value) +
                   " brought to " + std::to_string(high);
        value = high;
    };
    bound("level", record.level, MAX_LEVEL);
    bound("currentUnitCount", record.currentUnitCount, MAX_ARMY_SIZE);
    return changed;
}

}  // namespace Qarn
