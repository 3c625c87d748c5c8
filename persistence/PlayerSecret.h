#pragma once
// The player's persistent progress record. One instance lives in the data pool; the game changes it
// in place and the player-data controller stores it as JSON under "PlayerData".

#include <cstdint>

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

}  // namespace Qarn
