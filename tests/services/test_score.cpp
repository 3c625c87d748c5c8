/*
 * Checks how local best scores in the preference store are merged with those of a mock
 * leaderboard. Reading a best score compares both sides, writes the winner back to the store and
 * reports whether it came from the server; submitting goes the other way and sends a local score
 * only if it beats the server's. High and low scores follow mirrored rules, except that 0 stands
 * for no score in the low ones. The score module works on the fixture's store and board, so tests
 * set either side directly and look there for the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PrefsModule.h"
#include "platform/data/PlayerPrefs.h"
#include "services/ScoreModule.h"
#include "services/mocks/LeaderBoardMock.h"

using Qarn::ScoreModule;

namespace {

class Score : public ::testing::Test {
protected:
    void SetUp() override { Engine::PlayerPrefs::UseInMemory(); }
    std::function<void(bool)> Record() {
        return [this](bool ok) { m_Calls.push_back(ok); };
    }

    // Declaration order matters: the store takes the serializer, and the score module takes the
    // store and the board.
    Qarn::JsonSerializerModule m_Json;
    Qarn::PrefsModule m_Store{m_Json};
    Qarn::LeaderBoardMock m_Board;
    ScoreModule m_Score{m_Store, m_Board};
    std::vector<bool> m_Calls;
};

}  // namespace

TEST_F(Score, HighScoresTakeTheBetterOfLocalAndServer) {
    EXPECT_EQ(m_Score.GetBestHighScore("hs"), 0);
    EXPECT_FALSE(m_Score.SetNewBestHighScore(0, "hs"));
    EXPECT_TRUE(m_Score.SetNewBestHighScore(5, "hs"));
    EXPECT_EQ(m_Store.GetInt("hs", 0), 5);
    EXPECT_FALSE(m_Score.SetNewBestHighScore(5, "hs"));

    // The server's 9 beats the local 5 and is copied into the store. The second read therefore
    // meets a tie of 9 and 9, which counts as local.
    m_Board.SubmitPlayerScore("hs", 9, nullptr);
    bool isServerScore = false;
    EXPECT_EQ(m_Score.GetBestHighScore("hs", isServerScore), 9);
    EXPECT_TRUE(isServerScore);
    EXPECT_EQ(m_Store.GetInt("hs", 0), 9);
    EXPECT_EQ(m_Score.GetBestHighScore("hs", isServerScore), 9);
    EXPECT_FALSE(isServerScore);
}

TEST_F(Score, LowScoresTreatZeroAsNoScore) {
    struct Case {
        int local, server, best;
        bool fromServer;
    } const cases[] = {
        {0, 7, 0, false},  // a local 0 wins over any positive server score
        {10, 7, 7, true},
        {5, 0, 5, false},
        {5, 9, 5, false},
    };
    for (const Case& c : cases) {
        m_Store.SetInt("low", c.local);
        m_Board.data["low"] = c.server;
        // Starts as the opposite of the expected flag, so a call that failed to write it would be
        // noticed.
        bool isServerScore = !c.fromServer;
        EXPECT_EQ(m_Score.GetBestLowScore("low", isServerScore), c.best) << c.local << "/" << c.server;
        EXPECT_EQ(isServerScore, c.fromServer);
        EXPECT_EQ(m_Store.GetInt("low", -1), c.best);
    }
    m_Board.data.clear();
    EXPECT_FALSE(m_Score.SetNewBestLowScore(0, "low"));
    m_Store.SetInt("low", 10);
    EXPECT_FALSE(m_Score.SetNewBestLowScore(10, "low"));
    EXPECT_TRUE(m_Score.SetNewBestLowScore(9, "low"));
    EXPECT_EQ(m_Store.GetInt("low", 0), 9);
    m_Store.SetInt("low", 0);
    EXPECT_TRUE(m_Score.SetNewBestLowScore(30, "low"));  // no score yet: any positive one is best
}

// The callback gets true for a submitted score and false for a refused one, so refusals are
// reported too. The call with nullptr adds no entry, which leaves five results for six calls.
TEST_F(Score, SubmitsOnlyWhatBeatsTheServer) {
    m_Store.SetInt("hs", 5);
    EXPECT_TRUE(m_Score.SubmitBestHighScore("hs", Record()));
    EXPECT_EQ(m_Board.GetPlayerScore("hs", 0), 5);
    EXPECT_FALSE(m_Score.SubmitBestHighScore("hs", Record()));
    EXPECT_FALSE(m_Score.SubmitBestHighScore("hs", nullptr));

    m_Store.SetInt("low", 5);
    EXPECT_TRUE(m_Score.SubmitBestLowScore("low", Record()));   // server has none
    EXPECT_FALSE(m_Score.SubmitBestLowScore("low", Record()));  // server 5 equals local 5
    m_Store.SetInt("low", 0);
    m_Board.data.erase("low");
    EXPECT_FALSE(m_Score.SubmitBestLowScore("low", Record()));
    EXPECT_EQ(m_Calls, (std::vector<bool>{true, false, true, false, false}));
}

TEST_F(Score, TwoBoardSubmitSendsBothWhenEitherImproved) {
    // Board "a" ties at 3, but 8 over 6 on "b" is enough. The pair reports through one callback
    // call, not one per board.
    m_Store.SetInt("a", 3);
    m_Store.SetInt("b", 8);
    m_Board.data = {{"a", 3}, {"b", 6}};
    EXPECT_TRUE(m_Score.SubmitBestHighScore2("a", "b", Record()));
    EXPECT_EQ(m_Board.data, (std::map<std::string, std::int32_t>{{"a", 3}, {"b", 8}}));
    EXPECT_FALSE(m_Score.SubmitBestHighScore2("a", "b", Record()));
    EXPECT_EQ(m_Calls, (std::vector<bool>{true, false}));
}
