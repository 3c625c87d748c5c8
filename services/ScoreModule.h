#pragma once
// Best scores kept in a data service under the leaderboard id, reconciled with a leaderboard service.
// Reading a best score may write the store (when the server's score wins); nothing here saves it.

#include "services/IScoreService.h"

namespace Qarn {

class IDataService;
class ILeaderBoardService;

class ScoreModule final : public IScoreService {
public:
    /// Neither is owned; both must outlive the module.
    ScoreModule(IDataService& dataService, ILeaderBoardService& leaderBoardService)
        : dataService(dataService), leaderBoardService(leaderBoardService) {}

    std::int32_t GetBestHighScore(const std::string& leaderBoardID) override;
    std::int32_t GetBestHighScore(const std::string& leaderBoardID, bool& isServerScore) override;
    std::int32_t GetBestLowScore(const std::string& leaderBoardID) override;
    /// A local score of 0 or less wins over any positive server score.
    std::int32_t GetBestLowScore(const std::string& leaderBoardID, bool& isServerScore) override;
    bool SetNewBestHighScore(std::int32_t score, const std::string& leaderBoardID) override;
    bool SetNewBestLowScore(std::int32_t score, const std::string& leaderBoardID) override;
    bool SubmitBestHighScore(const std::string& leaderBoardID, Callback callback) override;
    bool SubmitBestLowScore(const std::string& leaderBoardID, Callback callback) override;
    /// Both boards are submitted even when only one improved.
    bool SubmitBestHighScore2(const std::string& boardId, const std::string& boardId2,
                              Callback callback) override;
    std::int32_t GetLocalScore(const std::string& leaderBoardID) override;
    std::int32_t GetServerScore(const std::string& leaderBoardID, std::int32_t defaultValue) override;

    IDataService& dataService;
    ILeaderBoardService& leaderBoardService;
};

}  // namespace Qarn
