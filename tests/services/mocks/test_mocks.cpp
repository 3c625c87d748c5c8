/*
 * Checks the service mocks for leaderboards, login, purchases and native dialogs, and the
 * formatting of prices. Most tests hand a mock callbacks made by Calls and compare the collected
 * results with the expected list, which shows both the answers and how many came. The purchase
 * tests work over an in-memory preference store, because the mock keeps what was bought there. The
 * dialog test reads the shared log ring, and the price tests switch the process-wide culture, so
 * each sets up that state before it checks anything.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "persistence/JsonSerializerModule.h"
#include "persistence/PrefsModule.h"
#include "platform/core/Log.h"
#include "platform/data/Culture.h"
#include "platform/data/PlayerPrefs.h"
#include "services/mocks/InAppPurchaseMock.h"
#include "services/mocks/LeaderBoardMock.h"
#include "services/mocks/LocalizePriceInfo.h"
#include "services/mocks/LoginMock.h"
#include "services/mocks/NativeMock.h"

using namespace Qarn;

namespace {

// Every result a callback received, in order.
struct Calls {
    std::vector<bool> results;
    // The closure keeps a pointer to this object, so the object must stay alive and in place until
    // the last callback has run.
    std::function<void(bool)> Callback() {
        return [this](bool result) { results.push_back(result); };
    }
};

// Gives the messages in the order they were logged. The ring is shared, so a test clears it first
// to see only its own lines.
std::vector<std::string> LoggedLines() {
    std::vector<std::string> lines;
    for (const Engine::LogEntry& entry : Engine::Log::Ring())
        lines.push_back(entry.message);
    return lines;
}

// Gives each test a preference store in memory. The serializer is declared before the store
// because the store's initialiser uses it.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::PlayerPrefs::UseInMemory(); }
    JsonSerializerModule m_Json;
    PrefsModule m_Store{m_Json};
};

}  // namespace

TEST(LeaderBoardMock, HoldsTheLastSubmittedScorePerBoard) {
    LeaderBoardMock board;
    Calls calls;
    // Nothing has been submitted for this board yet, so the caller's default comes back.
    EXPECT_EQ(board.GetPlayerScore("level", 7), 7);
    board.SubmitPlayerScore("level", 9, calls.Callback());
    board.SubmitPlayerScore("level", 3, nullptr);  // lower replaces higher; no callback is fine
    EXPECT_EQ(board.GetPlayerScore("level", 0), 3);
    // Two boards are written by one call, but the callback runs once. With the first submission
    // and the connection that makes the three results expected below.
    board.SubmitPlayerScore("a", 1, "b", 2, calls.Callback());
    EXPECT_EQ(board.GetPlayerScore("a", 0), 1);
    EXPECT_EQ(board.GetPlayerScore("b", 0), 2);
    board.ConnectService(calls.Callback());
    board.ConnectService(nullptr);
    EXPECT_EQ(calls.results, (std::vector<bool>{true, true, true}));
}

TEST(LeaderBoardMock, TableScoresAndRequestsDoNothing) {
    LeaderBoardMock board;
    Calls calls;
    // The overload with a table stores nothing and never calls back, so the later read with the
    // same table and board returns its default of 4.
    board.SubmitPlayerScore("table", "level", 5, calls.Callback());
    board.RequestPlayerScore("level", calls.Callback());
    board.RequestPlayerScore("a", "b", calls.Callback());
    board.RequestPlayerScoreEvent("table", "level", calls.Callback());
    board.ShowLeaderBoard();
    board.ShowLeaderBoard("level", nullptr);
    board.ShowLeaderBoardCache("level", true, true, nullptr);
    board.SetIsCache(true);
    EXPECT_TRUE(calls.results.empty());
    EXPECT_TRUE(board.data.empty());
    EXPECT_EQ(board.GetPlayerScore("table", "level", 4), 4);
    EXPECT_EQ(board.GetLastResult(), "");
}

TEST(LoginMock, AlwaysLoggedInAsCheater) {
    LoginMock login;
    Calls calls;
    login.Login("anyone", calls.Callback(), false);
    // The one negative answer: the mock reports that the server has no name, while login and name
    // submission succeed.
    login.IsHaveServerName(calls.Callback());
    login.SubmitName("name", calls.Callback());
    EXPECT_EQ(calls.results, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(login.GetUserId(), "Cheater");
    EXPECT_EQ(login.GetUserName(), "Cheater");
    EXPECT_TRUE(login.IsLoggedIn());
    // Only the fact that a country was submitted is kept. The country itself is not, so
    // GetCountry() stays empty.
    login.SubmitCountry("de");
    EXPECT_TRUE(login.IsSubmitCountry());
    EXPECT_EQ(login.GetCountry(), "");
    // Logging out has no effect on the state.
    login.LogOut();
    EXPECT_TRUE(login.IsLoggedIn());
    EXPECT_THROW(login.Login("x", nullptr, true), std::invalid_argument);
    EXPECT_THROW(login.IsHaveServerName(nullptr), std::invalid_argument);
    EXPECT_THROW(login.SubmitName("x", nullptr), std::invalid_argument);
}

TEST_F(StoreTest, PurchaseMockGrantsProductsThroughTheStore) {
    InAppPurchaseMock iap(m_Store);
    Calls calls;
    bool connected = false;
    // The callback is not run and the mock never counts as initialized, not even after a purchase.
    // Code that waits for either would wait forever.
    iap.ConnectInit([&] { connected = true; });
    EXPECT_FALSE(connected);
    EXPECT_FALSE(iap.IsInitialized());
    EXPECT_FALSE(iap.IsProductPurchased("no_ads"));
    // A purchase is the integer 1 stored under the product's own name, so product names share the
    // key space with the other preferences.
    iap.PurchaseProduct("no_ads", calls.Callback());
    EXPECT_EQ(calls.results, std::vector<bool>{true});
    EXPECT_TRUE(iap.IsProductPurchased("no_ads"));
    EXPECT_EQ(m_Store.GetInt("no_ads", 0), 1);
    EXPECT_FALSE(iap.IsProductPurchased("gems"));
    EXPECT_FALSE(iap.IsInitialized());
    EXPECT_FALSE(iap.GetLocalizePrice("no_ads", true).has_value());
    // The callback is checked before the grant, so the refused purchase leaves "gems" unbought.
    EXPECT_THROW(iap.PurchaseProduct("gems", nullptr), std::invalid_argument);
    EXPECT_FALSE(iap.IsProductPurchased("gems"));
}

TEST_F(StoreTest, RestoreGrantsEachProductInOrderThenReportsDone) {
    InAppPurchaseMock iap(m_Store);
    std::vector<std::string> order;
    auto record = [&](std::string what) {
        // The label is captured by value because the parameter is gone once record returns; the
        // list is captured by reference because all callbacks append to the same one.
        return [&order, what](bool ok) { order.push_back(what + (ok ? "+" : "-")); };
    };
    // With no products the final callback still runs and reports success.
    iap.RestorePurchase({}, record("done"));
    EXPECT_EQ(order, std::vector<std::string>{"done+"});

    order.clear();
    // "b" stands before "a" to show that the given order is followed and not a sorted one.
    iap.RestorePurchase({{"b", record("b")}, {"a", record("a")}}, record("done"));
    EXPECT_EQ(order, (std::vector<std::string>{"b+", "a+", "done+"}));
    EXPECT_TRUE(iap.IsProductPurchased("a"));
    EXPECT_TRUE(iap.IsProductPurchased("b"));

    // A missing callback is refused before anything is granted.
    EXPECT_THROW(iap.RestorePurchase({{"c", record("c")}}, nullptr), std::invalid_argument);
    EXPECT_THROW(iap.RestorePurchase({{"c", nullptr}}, record("done")), std::invalid_argument);
    // Covers both refusals above, since each of them named "c".
    EXPECT_FALSE(iap.IsProductPurchased("c"));
}

TEST(NativeMock, LogsEachDialogAndAnswersPositively) {
    Engine::Log::SetConsoleEnabled(false);
    AndroidNativeMock android;
    IOSNativeMock ios;
    EditorNativeMock editor;
    // The three platform variants are called through their common base and must log exactly the
    // same lines.
    for (NativeMock* native : std::initializer_list<NativeMock*>{&android, &ios, &editor}) {
        Engine::Log::ClearRing();
        Calls confirm, alert;
        native->SendMail("Hi", "body", "a@b.c");
        native->Share("T", "M");
        native->Share("T", "M", std::vector<std::uint8_t>{1, 2, 3});
        native->ShowAlert("A", "alert", alert.Callback(), "OK");
        native->ShowConfirm("C", "sure?", confirm.Callback(), "Yes", "No");
        // A missing confirm callback is accepted: the dialog is logged a second time, but
        // confirm.results keeps its single entry.
        native->ShowConfirm("C", "sure?", nullptr, "Yes", "No");
        native->ShowPreloader();
        native->HidePreloader();
        EXPECT_EQ(confirm.results, std::vector<bool>{true});
        EXPECT_EQ(alert.results, std::vector<bool>{true});
        // Each call logs its name and then a line "title : text", except for the preloader calls,
        // which log the name alone. The mail address appears in neither line.
        EXPECT_EQ(LoggedLines(),
                  (std::vector<std::string>{"SendMail", "Hi : body", "Share", "T : M", "Share image", "T : M",
                                            "ShowAlert", "A : alert", "ShowConfirm", "C : sure?",
                                            "ShowConfirm", "C : sure?", "ShowPreloader", "HidePreloader"}));
    }
}

TEST(LocalizePriceInfo, StringFormatKeepsHundredthsOnlyFromTenOn) {
    ASSERT_TRUE(Engine::Culture::SetCurrent("en-US"));
    // The fraction is shown with two digits or dropped, depending on its hundredths. 4.1f is held
    // as slightly less than 4.1, which leaves 9 whole hundredths and gives "4"; 4.2f leaves 19 and
    // prints as "4.20". The fraction of -3.5f is negative and so below ten, which gives "-3".
    struct Case {
        float number;
        const char* text;
    } const cases[] = {
        {1000.5f, "1,000.50"},
        {12000.0f, "12,000"},
        {1.05f, "1"},
        {4.1f, "4"},
        {4.2f, "4.20"},
        {0.99f, "0.99"},
        {1234567.0f, "1,234,567"},
        {999.995f, "999.99"},
        {0.125f, "0.13"},
        {-3.5f, "-3"},
        {0.0f, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalizePriceInfo::GetStringFormat(c.number), c.text) << c.number;
    ASSERT_TRUE(Engine::Culture::SetCurrent("de-DE"));
    EXPECT_EQ(LocalizePriceInfo::GetStringFormat(1000.5f), "1.000,50");
    EXPECT_EQ(LocalizePriceInfo::GetStringFormat(12000.0f), "12.000");
    // The culture outlives the test, so it is set once more to keep the German separators out of
    // later tests.
    Engine::Culture::SetCurrent("");
}

TEST(LocalizePriceInfo, PriceTextDependsOnTheFormat) {
    ASSERT_TRUE(Engine::Culture::SetCurrent("en-US"));
    // Without the format flag the number is written plainly, "1000.5", with no grouping and no
    // padding. With it the text is the one GetStringFormat gives, "1,000.50".
    const LocalizePriceInfo plain(1000.5, "USD", "$1,000.50", false);
    EXPECT_EQ(plain.LocalPrice, "1000.5");
    EXPECT_EQ(plain.IsoCode, "USD");
    EXPECT_EQ(plain.LocalPriceWithSymbol, "$1,000.50");
    EXPECT_EQ(LocalizePriceInfo(1000.5, "USD", "$1,000.50", true).LocalPrice, "1,000.50");
    EXPECT_EQ(LocalizePriceInfo(0.99, "USD", "$0.99", false).LocalPrice, "0.99");
    ASSERT_TRUE(Engine::Culture::SetCurrent("de-DE"));
    // The plain form follows the current culture too, here with a decimal comma.
    EXPECT_EQ(LocalizePriceInfo(4.99, "EUR", "4,99 €", false).LocalPrice, "4,99");
    Engine::Culture::SetCurrent("");
}
