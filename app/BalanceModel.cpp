/*
 * Works out what a balance run needs before any fight: the army a player who wins every level
 * would own, the needle position for each rating word, a seed per fight and the level range from
 * the command line. The results depend only on the arguments and constants, so the same input
 * gives the same plan in any process. PlanArmies counts in 64 bits and checks ranges as it goes
 * from level to level.
 */
#include "app/BalanceModel.h"

#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "game/GameController.h"

namespace App {

namespace {

// The upper end of each word's band of q; the lower end is the previous word's upper end (0 for the
// first). The game's own thresholds are 0.4, 0.6, 0.8 and 0.9; q never exceeds 1.
constexpr std::array<float, kRatingCount> kBandEnds = {0.4f, 0.6f, 0.8f, 0.9f, 1.0f};
// The soldiers bought beyond the start cost 30, 70, 110 and so on.
constexpr int kFirstPrice = 30;
constexpr int kPriceStep = 40;
constexpr std::int64_t kRewardedTripling = 3;

bool FitsRecord(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

std::optional<int> ParseLevel(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number has to fill the whole text, so "3x" is refused and so is an empty text.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// SplitMix64's finaliser: every input bit moves every output bit.
std::uint64_t Mix(std::uint64_t value) {
    // Unsigned arithmetic wraps modulo 2^64, which the mixing relies on.
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

}  // namespace

const std::string& RatingWord(std::size_t rating) {
    return ArmyBattle::GameController::handStrengthText.at(rating);
}

float BandMidpointQ(std::size_t rating) {
    // Rating 1 lies between 0.4 and 0.6, so its midpoint is 0.5; rating 4 gives 0.95.
    float low = rating == 0 ? 0.0f : kBandEnds.at(rating - 1);
    return (low + kBandEnds.at(rating)) * 0.5f;
}

float BandMidpointPercentage(std::size_t rating) {
    // The needle's distance from the centre as a share of half the bar: a q of 0.95 gives 0.05.
    return 1.0f - BandMidpointQ(rating);
}

std::optional<std::vector<LevelArmy>> PlanArmies(const ArmyBattle::EconomyTuning& values, int lastLevel,
                                                 std::string& error) {
    std::vector<LevelArmy> armies;
    std::int64_t coins = values.StartGold;
    std::int64_t owned = values.StartNumberAlly;
    // Each pass buys, records the army and then adds the win, so coins won at one level are spent
    // before the next.
    for (int level = 1; level <= lastLevel; ++level) {
        // Buying: the price of the next soldier rises by 40 with every soldier owned beyond the start.
        for (std::int64_t price = kFirstPrice + kPriceStep * (owned - values.StartNumberAlly); coins >= price;
             price += kPriceStep) {
            // With 100 coins and nothing bought yet, 30 and then 70 are paid, which leaves two
            // more soldiers and no coins. A remainder too small for the next price is carried on.
            coins -= price;
            owned += 1;
        }
        // Level 1 has the starting number: with 5 at the start and 2 more per level, level 4 has 5
        // + 3 * 2 = 11.
        std::int64_t enemies =
            values.StartNumberEnemy + static_cast<std::int64_t>(level - 1) * values.EnemyEachLevel;
        if (enemies < 0 || owned < 0 || !FitsRecord(enemies)) {
            error = "an army is out of range at level " + std::to_string(level);
            return std::nullopt;
        }
        // Neither army is negative at this point, so the bound on the sum bounds each of them.
        if (owned + enemies > kMaxBalanceUnits) {
            error = fmt::format(
                "level {} sets {} soldiers against {} enemies, more than the {} units a balance "
                "fight holds",
                level, owned, enemies, kMaxBalanceUnits);
            return std::nullopt;
        }
        armies.push_back(
            {level, static_cast<int>(owned), static_cast<int>(coins), static_cast<int>(enemies)});
        // The purse and the coins are 32-bit in the game; the tripled purse is added to the coins.
        std::int64_t purse = enemies * values.KillGold;
        // The limit is divided by three instead of multiplying the purse, so the tripled purse is
        // known to fit before it is used.
        if (purse < 0 || purse > std::numeric_limits<std::int32_t>::max() / kRewardedTripling ||
            !FitsRecord(coins + kRewardedTripling * purse)) {
            error = "the purse or the coins leave the record's range at level " + std::to_string(level);
            return std::nullopt;
        }
        // A win kills every enemy: 10 enemies at 5 gold make a purse of 50 and add 150 coins.
        coins += kRewardedTripling * purse;
    }
    return armies;
}

std::uint64_t FightSeed(std::uint64_t seed, int level, std::size_t rating, int trial) {
    // Each value is mixed in before the next one is added, so level 2 with rating 3 and level 3
    // with rating 2 do not cancel out to the same seed. The tuning is no input: equal level,
    // rating and trial give equal seeds under every tuning.
    std::uint64_t hash = Mix(seed);
    hash = Mix(hash ^ static_cast<std::uint64_t>(level));
    hash = Mix(hash ^ static_cast<std::uint64_t>(rating));
    return Mix(hash ^ static_cast<std::uint64_t>(trial));
}

std::optional<LevelRange> ParseLevelRange(std::string_view text, std::string& error) {
    // Splits at the first dash. Without one the single number is both ends, so "5" means 5-5.
    auto dash = text.find('-');
    std::optional<int> first = ParseLevel(text.substr(0, dash));
    std::optional<int> last = dash == std::string_view::npos ? first : ParseLevel(text.substr(dash + 1));
    if (!first || !last) {
        error = "expects A-B, two displayed levels such as 1-30, got '" + std::string(text) + "'";
        return std::nullopt;
    }
    // This also refuses "1--3", whose second part parses as -3.
    if (*first < 1 || *last > kMaxBalanceLevel || *first > *last) {
        error = "expects 1 <= A <= B <= " + std::to_string(kMaxBalanceLevel) + ", got '" + std::string(text) +
                "'";
        return std::nullopt;
    }
    return LevelRange{*first, *last};
}

}  // namespace App
