#pragma once
// An online leaderboard: the server's copy of the player's scores, submissions and the board views.
// Callbacks take whether the operation succeeded and may be none unless said otherwise; views are not
// owned and may be none.

#include <cstdint>
#include <functional>
#include <string>

#include "services/mocks/ILeaderBoardView.h"

namespace Qarn {

class ILeaderBoardService {
public:
    using Callback = std::function<void(bool)>;
    virtual ~ILeaderBoardService() = default;

    virtual void ConnectService(Callback callback) = 0;
    /// The server's score of the player on `leaderBoardID`, else `defaultValue`.
    virtual std::int32_t GetPlayerScore(const std::string& leaderBoardID, std::int32_t defaultValue) = 0;
    virtual void RequestPlayerScore(const std::string& boardId, Callback callback) = 0;
    virtual void RequestPlayerScore(const std::string& boardId1, const std::string& boardId2,
                                    Callback callback) = 0;
    virtual void RequestPlayerScoreEvent(const std::string& tableScoreName, const std::string& boardId,
                                         Callback callback) = 0;
    virtual void SubmitPlayerScore(const std::string& leaderBoardID, std::int32_t value,
                                   Callback callback) = 0;
    virtual void SubmitPlayerScore(const std::string& tableScoreName, const std::string& leaderBoardID,
                                   std::int32_t value, Callback callback) = 0;
    /// Both boards in one submission; `callback` runs once.
    virtual void SubmitPlayerScore(const std::string& boardId1, std::int32_t value1,
                                   const std::string& boardId2, std::int32_t value2, Callback callback) = 0;
    virtual void ShowLeaderBoard() = 0;
    virtual void ShowLeaderBoard(const std::string& boardId, ILeaderBoardView* view) = 0;
    virtual void ShowLeaderBoard(const std::string& boardId, ILeaderBoardView* view,
                                 const std::string& tableScoreName) = 0;
    virtual void ShowLeaderBoard(const std::string& boardId1, const std::string& boardId2,
                                 ILeaderBoardView2* view) = 0;
    /// The server's last answer, as text.
    virtual std::string GetLastResult() = 0;
    /// Like ShowLeaderBoard, answering from the cached top and rank where asked to.
    virtual void ShowLeaderBoardCache(const std::string& boardId1, const std::string& boardId2, bool cacheTop,
                                      bool cacheRank, ILeaderBoardView2* view) = 0;
    virtual void ShowLeaderBoardCache(const std::string& boardId, bool cacheTop, bool cacheRank,
                                      ILeaderBoardView* view) = 0;
    virtual void SetIsCache(bool isCache) = 0;
};

}  // namespace Qarn
