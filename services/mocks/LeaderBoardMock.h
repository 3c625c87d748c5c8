#pragma once
// A leaderboard that lives in memory: submitted scores are held per board id for as long as the mock
// lives and every submission succeeds. Table-score and request operations do nothing and never call
// back; the views are never filled.

#include <cstdint>
#include <map>
#include <string>

#include "services/mocks/ILeaderBoardService.h"

namespace Qarn {

class LeaderBoardMock final : public ILeaderBoardService {
public:
    void ConnectService(Callback callback) override;
    std::int32_t GetPlayerScore(const std::string& leaderBoardID, std::int32_t defaultValue) override;
    /// Outside the contract: table scores are not held, so always `defaultValue`.
    std::int32_t GetPlayerScore(const std::string& tableScoreName, const std::string& leaderBoardID,
                                std::int32_t defaultValue);
    void RequestPlayerScore(const std::string&, Callback) override {}
    void RequestPlayerScore(const std::string&, const std::string&, Callback) override {}
    void RequestPlayerScoreEvent(const std::string&, const std::string&, Callback) override {}
    /// Holds `value` (higher or lower than before), then calls back true.
    void SubmitPlayerScore(const std::string& leaderBoardID, std::int32_t value, Callback callback) override;
    void SubmitPlayerScore(const std::string&, const std::string&, std::int32_t, Callback) override {}
    void SubmitPlayerScore(const std::string& boardId1, std::int32_t value1, const std::string& boardId2,
                           std::int32_t value2, Callback callback) override;
    void ShowLeaderBoard() override {}
    void ShowLeaderBoard(const std::string&, ILeaderBoardView*) override {}
    void ShowLeaderBoard(const std::string&, ILeaderBoardView*, const std::string&) override {}
    void ShowLeaderBoard(const std::string&, const std::string&, ILeaderBoardView2*) override {}
    std::string GetLastResult() override { return {}; }
    void ShowLeaderBoardCache(const std::string&, const std::string&, bool, bool,
                              ILeaderBoardView2*) override {}
    void ShowLeaderBoardCache(const std::string&, bool, bool, ILeaderBoardView*) override {}
    void SetIsCache(bool) override {}

    /// The server's copy of the player's scores, by board id.
    std::map<std::string, std::int32_t> data;
};

}  // namespace Qarn
