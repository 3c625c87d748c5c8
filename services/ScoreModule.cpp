/*
 * Reconciles the best score kept in the local store with the leaderboard's score for the same id.
 * The read methods compare the two and copy the server's value into the store when it wins. The
 * set methods start from such a read and store a score that beats its result. The submit methods
 * leave the store alone and send the local value when it is better than the server's. Low scores
 * treat a value below 1 as no score.
 */
#include "services/ScoreModule.h"

#include "persistence/IDataService.h"
#include "services/mocks/ILeaderBoardService.h"

namespace Qarn {

std::int32_t ScoreModule::GetLocalScore(const std::string& leaderBoardID) {
    return dataService.GetInt(leaderBoardID, 0);
}

std::int32_t ScoreModule::GetServerScore(const std::string& leaderBoardID, std::int32_t defaultValue) {
    return leaderBoardService.GetPlayerScore(leaderBoardID, defaultValue);
}

std::int32_t ScoreModule::GetBestHighScore(const std::string& leaderBoardID) {
    bool isServerScore = false;
    return GetBestHighScore(leaderBoardID, isServerScore);
}

std::int32_t ScoreModule::GetBestHighScore(const std::string& leaderBoardID, bool& isServerScore) {
    isServerScore = false;
    const std::int32_t local = GetLocalScore(leaderBoardID);
    const std::int32_t server = GetServerScore(leaderBoardID, 0);
    // A tie goes to the local score and leaves the store untouched. Local 120 against server 150
    // stores and returns 150 with the flag true.
    if (local >= server)
        return local;
    dataService.SetInt(leaderBoardID, server);
    isServerScore = true;
    return server;
}

std::int32_t ScoreModule::GetBestLowScore(const std::string& leaderBoardID) {
    bool isServerScore = false;
    return GetBestLowScore(leaderBoardID, isServerScore);
}

std::int32_t ScoreModule::GetBestLowScore(const std::string& leaderBoardID, bool& isServerScore) {
    isServerScore = false;
    const std::int32_t local = GetLocalScore(leaderBoardID);
    const std::int32_t server = GetServerScore(leaderBoardID, 0);
    // A server value below 1 stands for no score, so it must not win as the lower one: local 40
    // stays 40 against server 0 and becomes 30 against server 30.
    if (local <= server || server < 1)
        return local;
    dataService.SetInt(leaderBoardID, server);
    isServerScore = true;
    return server;
}

bool ScoreModule::SetNewBestHighScore(std::int32_t score, const std::string& leaderBoardID) {
    // This read may itself store a better server score, so the store can change even when the
    // result is false: local 100, server 300 and a new score of 200 leave 300 stored.
    if (GetBestHighScore(leaderBoardID) >= score)
        return false;
    dataService.SetInt(leaderBoardID, score);
    return true;
}

bool ScoreModule::SetNewBestLowScore(std::int32_t score, const std::string& leaderBoardID) {
    const std::int32_t best = GetBestLowScore(leaderBoardID);
    if (score < 1)
        return false;
    // With no best yet (below 1), a positive score is accepted; an equal score is not a new best.
    if (best > 0 && best <= score)
        return false;
    dataService.SetInt(leaderBoardID, score);
    return true;
}

bool ScoreModule::SubmitBestHighScore(const std::string& leaderBoardID, Callback callback) {
    const std::int32_t local = GetLocalScore(leaderBoardID);
    // The comparison is strict and a missing server score reads as 0, so a local 0 is not sent.
    if (GetServerScore(leaderBoardID, 0) < local) {
        leaderBoardService.SubmitPlayerScore(leaderBoardID, local, std::move(callback));
        return true;
    }
    if (callback)
        callback(false);
    return false;
}

bool ScoreModule::SubmitBestLowScore(const std::string& leaderBoardID, Callback callback) {
    const std::int32_t local = GetLocalScore(leaderBoardID);
    const std::int32_t server = GetServerScore(leaderBoardID, 0);
    // A first score goes out because server 0 is no rival: local 35 against server 0 is submitted,
    // against server 30 it is not.
    if (local <= 0 || (server > 0 && local >= server)) {
        if (callback)
            callback(false);
        return false;
    }
    leaderBoardService.SubmitPlayerScore(leaderBoardID, local, std::move(callback));
    return true;
}

bool ScoreModule::SubmitBestHighScore2(const std::string& boardId, const std::string& boardId2,
                                       Callback callback) {
    const std::int32_t local1 = GetLocalScore(boardId);
    const std::int32_t local2 = GetLocalScore(boardId2);
    if (GetServerScore(boardId, 0) < local1 || GetServerScore(boardId2, 0) < local2) {
        leaderBoardService.SubmitPlayerScore(boardId, local1, boardId2, local2, std::move(callback));
        return true;
    }
    if (callback)
        callback(false);
    return false;
}

}  // namespace Qarn
