/*
 * Submissions overwrite entries in one map keyed by board id, and the single-board lookup reads it
 * back. Callbacks are optional here and run before the call returns, after the map has changed.
 */
#include "services/mocks/LeaderBoardMock.h"

namespace Qarn {

void LeaderBoardMock::ConnectService(Callback callback) {
    if (callback)
        callback(true);
}

std::int32_t LeaderBoardMock::GetPlayerScore(const std::string& leaderBoardID, std::int32_t defaultValue) {
    // Looked up with find because operator[] would add a zero score for an unknown board.
    const auto it = data.find(leaderBoardID);
    return it == data.end() ? defaultValue : it->second;
}

std::int32_t LeaderBoardMock::GetPlayerScore(const std::string&, const std::string&,
                                             std::int32_t defaultValue) {
    return defaultValue;
}

void LeaderBoardMock::SubmitPlayerScore(const std::string& leaderBoardID, std::int32_t value,
                                        Callback callback) {
    data[leaderBoardID] = value;
    if (callback)
        callback(true);
}

void LeaderBoardMock::SubmitPlayerScore(const std::string& boardId1, std::int32_t value1,
                                        const std::string& boardId2, std::int32_t value2, Callback callback) {
    data[boardId1] = value1;
    // If both ids name the same board, value2 stays, being written last.
    data[boardId2] = value2;
    if (callback)
        callback(true);
}

}  // namespace Qarn
