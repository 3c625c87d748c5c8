#pragma once
// The player's best scores per leaderboard: the local best, reconciled with the server's copy.
// High scores: higher is better. Low scores (times, moves): lower is better, 0 or less is no score.

#include <cstdint>
#include <functional>
#include <string>

namespace Qarn {

class IScoreService {
public:
    using Callback = std::function<void(bool)>;
    virtual ~IScoreService() = default;

    virtual std::int32_t GetBestHighScore(const std::string& leaderBoardID) = 0;
    /// Sets `isServerScore` when the server's score won (and was then stored locally).
    virtual std::int32_t GetBestHighScore(const std::string& leaderBoardID, bool& isServerScore) = 0;
    virtual std::int32_t GetBestLowScore(const std::string& leaderBoardID) = 0;
    virtual std::int32_t GetBestLowScore(const std::string& leaderBoardID, bool& isServerScore) = 0;
    /// Stores `score` when it beats the best; answers whether it did.
    virtual bool SetNewBestHighScore(std::int32_t score, const std::string& leaderBoardID) = 0;
    virtual bool SetNewBestLowScore(std::int32_t score, const std::string& leaderBoardID) = 0;
    /// Sends the local best when it beats the server's; `callback` (may be none) gets false otherwise.
    virtual bool SubmitBestHighScore(const std::string& leaderBoardID, Callback callback) = 0;
    virtual bool SubmitBestLowScore(const std::string& leaderBoardID, Callback callback) = 0;
    /// Sends both boards' local bests together when either beats the server's.
    virtual bool SubmitBestHighScore2(const std::string& boardId, const std::string& boardId2,
                                      Callback callback) = 0;
    /// The local best (0 when none).
    virtual std::int32_t GetLocalScore(const std::string& leaderBoardID) = 0;
    virtual std::int32_t GetServerScore(const std::string& leaderBoardID, std::int32_t defaultValue) = 0;
};

}  // namespace Qarn
