#pragma once
// The player's persistent progress record. One instance lives in the data pool; the game changes it
// in place and the player-data controller stores it as JSON under "PlayerData".

#include <cstdint>
#include <limits>
#include <string>

#include "platform/data/JsonRecord.h"

namespace Qarn {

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

/// The highest stored values a game can field; the game gives its own (game/ValueConfig.h).
struct PlayerSecretBounds {
    std::int32_t maxLevel = std::numeric_limits<std::int32_t>::max();  // zero-based
    std::int32_t maxUnitCount = std::numeric_limits<std::int32_t>::max();
};

/// Brings a read record's level and soldier count down to what the game can field (`bounds`) and says
/// what it changed, empty when nothing. Everything else, negative values included, is played as stored.
inline std::string BringWithinFieldableBounds(PlayerSecret& record, const PlayerSecretBounds& bounds) {
    std::string changed;
    auto bound = [&changed](const char* name, std::int32_t& value, std::int32_t high) {
        if (value <= high)
            return;
        changed += (changed.empty() ? "" : ", ") + std::string(name) + " " + std::to_string(value) +
                   " brought to " + std::to_string(high);
        value = high;
    };
    bound("level", record.level, bounds.maxLevel);
    bound("currentUnitCount", record.currentUnitCount, bounds.maxUnitCount);
    return changed;
}

}  // namespace Qarn
