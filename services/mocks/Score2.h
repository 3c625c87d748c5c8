#pragma once
// A pair of scores for a leaderboard that ranks by two boards at once.

#include <cstdint>

namespace Qarn {

struct Score2 {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const Score2&) const = default;
};

}  // namespace Qarn
