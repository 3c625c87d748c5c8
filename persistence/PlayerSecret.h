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

/// The highest stored values a game can play; the game gives its own (game/ValueConfig.h).
struct PlayerSecretBounds {
    std::int32_t maxLevel = std::numeric_limits<std::int32_t>::max();  // zero-based
    std::int32_t maxUnitCount = std::numeric_limits<std::int32_t>::max();
};

/// Why a read record is outside the ranges the game can play (level and soldiers from 0 to their
/// maximum, coins at least -1), empty when it is within them.
inline std::string PlayerSecretRangeProblem(const PlayerSecret& record, const PlayerSecretBounds& bounds) {
    auto outside = [](const char* name, std::int32_t value, std::int32_t low, std::int32_t high) {
        if (value >= low && value <= high)
            return std::string();
        return std::string(name) + " " + std::to_string(value) + " is outside " + std::to_string(low) +
               " to " + std::to_string(high);
    };
    if (auto problem = outside("level", record.level, 0, bounds.maxLevel); !problem.empty())
        return problem;
    if (auto problem = outside("currentUnitCount", record.currentUnitCount, 0, bounds.maxUnitCount);
        !problem.empty())
        return problem;
    if (record.money < -1)
        return "money " + std::to_string(record.money) + " is below -1";
    return {};
}

}  // namespace Qarn
