#pragma once
// What the rewarded ads have earned that the progress record does not hold yet, kept in the secure
// store under its own key so that a killed app neither loses nor repeats a reward:
//
// - before a rewarded ad shows, `showing` names it and the store is saved; an app killed while the ad
//   was up finds it at the next start, and grants nothing (the reward had not been earned);
// - a game over parks the level's purse in `purse` in the same commit as the record that the win
//   advanced; the tripling updates it; Next pays it into the coins and Replay forfeits it, and the
//   commit that writes the paid coins clears it too. An app killed before that commit pays the purse
//   at the next start, once;
// - a free soldier earned for the attempt in progress counts in `soldiers` until the attempt's game
//   over; an app killed during the attempt gives the next start's attempt the same soldiers;
// - `rewardsGranted` counts every reward applied, in the commit that applies it, so that it can be
//   checked against the rewards the ad SDK records as delivered.
//
// Stored as JSON under "Reward.Pending"; a missing or unreadable entry means nothing is pending.

#include <cstdint>
#include <string>

#include "platform/data/JsonRecord.h"

namespace ArmyBattle {

struct PendingReward {
    static constexpr const char* KEY = "Reward.Pending";

    std::string showing;              // "x3" or "unit" while that rewarded ad is on screen, else empty
    std::int32_t purse = 0;           // coins of a finished level not yet paid into the player's coins
    std::int32_t soldiers = 0;        // free soldiers earned for the attempt in progress
    std::int32_t rewardsGranted = 0;  // rewards applied over the install, each counted in its grant's commit
};
ENGINE_JSON_RECORD(PendingReward, showing, purse, soldiers, rewardsGranted)

}  // namespace ArmyBattle
