#pragma once
// What the balance mode fights: the rating words with the meter position it freezes for each, the
// army a player owns when entering each level, and the seed of every fight.
//
// The army model is a player who plays like the headless bot and never loses: before each fight they
// buy soldiers while their coins pay the next price (30 + 40 x (owned - StartNumberAlly)); they win
// the level at the first attempt, killing every enemy (purse = enemies x KillGold); they take the
// rewarded tripling (purse x 3) and Next pays the purse into their coins. A new player starts with
// StartGold coins and StartNumberAlly soldiers. The model draws nothing at random (every step of it is
// fixed by the tuning), so the seed changes only the fights. A player who loses some fights earns kill
// rewards on the way and so enters a level with at least this army: the model is the poorest road to
// each level, the strictest test of a tuning.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/GameTuning.h"

namespace App {

/// The five rating words, worst first, as the game shows them.
inline constexpr std::size_t kRatingCount = 5;

/// The rating word of rating index 0 to 4 ("Oops!" to "Perfect").
const std::string& RatingWord(std::size_t rating);

/// q = 1 - meter percentage in the middle of the word's band: 0.2, 0.5, 0.7, 0.85 and 0.95 (the bands
/// end at 0.4, 0.6, 0.8, 0.9 and 1).
float BandMidpointQ(std::size_t rating);
/// The frozen meter percentage p = 1 - BandMidpointQ (0 at the bar's centre, 1 at either end).
float BandMidpointPercentage(std::size_t rating);

/// What a player owns when entering one level, under the model above.
struct LevelArmy {
    int level = 1;    // displayed (one-based) level
    int allies = 0;   // soldiers owned
    int coins = 0;    // coins left after buying
    int enemies = 0;  // StartNumberEnemy + (level - 1) x EnemyEachLevel
};

/// Soldiers and enemies one balance fight may hold together.
inline constexpr std::int64_t kMaxBalanceUnits = 5000;

/// The armies of displayed levels 1 to `lastLevel`, in order. None (with `error` set) when a number
/// leaves the game's 32-bit range on the way or a fight would hold more than kMaxBalanceUnits.
std::optional<std::vector<LevelArmy>> PlanArmies(const ArmyBattle::EconomyTuning& values, int lastLevel,
                                                 std::string& error);

/// The generator seed of one fight, mixed from the run's seed and the fight's level, rating and trial:
/// the same whichever worker fights it, in whatever order.
std::uint64_t FightSeed(std::uint64_t seed, int level, std::size_t rating, int trial);

/// A displayed level range "A-B" (or a single level "A"), 1 <= A <= B <= kMaxBalanceLevel.
struct LevelRange {
    int first = 1;
    int last = 1;
};
inline constexpr int kMaxBalanceLevel = 1000;
/// Parses "A-B" or "A". None, with a message saying what is wrong, for anything else.
std::optional<LevelRange> ParseLevelRange(std::string_view text, std::string& error);

}  // namespace App
