#pragma once
// Views that a real leaderboard fills with what its server sent. Nothing implements them in this build.
// Every map is keyed by the server's user id.

#include <cstdint>
#include <map>
#include <string>

#include "services/mocks/Score2.h"

namespace Qarn {

class ILeaderBoardView {
public:
    virtual ~ILeaderBoardView() = default;
    /// The top of one board.
    virtual void Show(const std::string& boardId, const std::map<std::string, std::int32_t>& scores,
                      const std::map<std::string, std::string>& names,
                      const std::map<std::string, std::string>& countries,
                      const std::map<std::string, bool>& vips) = 0;
    /// The player's own place on one board.
    virtual void ShowRank(const std::string& boardId, const std::string& userId, std::int32_t rank,
                          std::int32_t score, const std::string& country) = 0;
};

/// The same for a leaderboard that ranks by two boards together.
class ILeaderBoardView2 {
public:
    virtual ~ILeaderBoardView2() = default;
    virtual void Show(const std::string& boardId, const std::string& boardId2,
                      const std::map<std::string, Score2>& scores,
                      const std::map<std::string, std::string>& names,
                      const std::map<std::string, std::string>& countries,
                      const std::map<std::string, bool>& vips) = 0;
    virtual void ShowRank2(const std::string& boardId, const std::string& boardId2, const std::string& userId,
                           std::int32_t rank, std::int32_t score1, std::int32_t score2,
                           const std::string& country) = 0;
};

}  // namespace Qarn
