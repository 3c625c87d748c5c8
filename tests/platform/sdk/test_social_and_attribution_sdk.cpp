// The simulated social and attribution SDKs, their event sinks, and the pieces they share.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/sdk/AttributionSdk.h"
#include "platform/sdk/SdkEvent.h"
#include "platform/sdk/SdkTimers.h"
#include "platform/sdk/SdkValue.h"
#include "platform/sdk/SocialSdk.h"
#include "tests/support/TempDir.h"

using namespace Engine;

namespace {

// Sends the files of both SDKs to a temporary directory and puts the global state back afterwards.
// The social and attribution suites are aliases of this one fixture.
class SdkSinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetConsoleEnabled(false);
        // Tests check the ring for being empty or for its last entry, so messages from before must
        // go.
        Log::ClearRing();
        previous = Application::DataPath();
        Application::SetDataPath(dataDir);
        Settings::Set("sdk.social.init_latency", "0.5");
        Settings::Set("sdk.attribution.init_latency", "0.2");
    }
    void TearDown() override {
        Settings::Clear();
        Application::SetDataPath(previous);
        Log::SetConsoleEnabled(true);
    }
    // A file that does not exist gives an empty list, just as an empty one does, so "nothing
    // written" needs no special case.
    std::vector<std::string> Lines(const char* fileName) const {
        std::vector<std::string> lines;
        std::ifstream file(dataDir / fileName);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    void RunSeconds(double seconds) { host.RunFrames(static_cast<int>(seconds * 60) + 1); }

    // First, so that it goes last: the host's SDKs still write their files as it ends.
    testing_support::TempDir temp{"sdk"};
    // Built from `temp`, so it has to stay declared after it.
    std::filesystem::path dataDir = temp.Path() / "data";  // made by the SDKs
    HeadlessHost host;
    std::filesystem::path previous;
};

using SocialSdkTest = SdkSinkTest;

TEST_F(SocialSdkTest, TheCompletionRunsOnAWorkerThreadAfterTheLatencyAndSeesTheSdkReady) {
    SocialSdk& sdk = SocialSdk::Current();
    std::vector<std::thread::id> threads;
    bool readyInHandler = false;
    sdk.Init([&] {
        threads.push_back(std::this_thread::get_id());
        readyInHandler = sdk.IsInitialized();
    });
    // Both completions run after a single latency; the second call neither restarts the wait nor
    // loses its handler.
    sdk.Init([&] { threads.push_back(std::this_thread::get_id()); });  // joins the running one
    // 25 frames are short of the 30 that half a second takes; the 13 that follow pass it.
    host.RunFrames(25);
    EXPECT_TRUE(threads.empty());
    EXPECT_FALSE(sdk.IsInitialized());
    RunSeconds(0.2);
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_TRUE(readyInHandler);
    EXPECT_TRUE(sdk.IsInitialized());
}

TEST_F(SocialSdkTest, AppEventsAreAppendedAsJsonLinesOnceTheSdkIsReady) {
    SocialSdk& sdk = SocialSdk::Current();
    // An event sent too early is not queued for later: it is logged as an error and dropped.
    sdk.LogAppEvent("early", 1.0f, nullptr);
    ASSERT_FALSE(Log::Ring().empty());
    EXPECT_EQ(Log::Ring().back().type, LogType::Error);
    EXPECT_TRUE(Lines(SocialSdk::kSinkFileName).empty()) << "dropped before the SDK is ready";

    // A null completion is accepted.
    sdk.Init(nullptr);
    RunSeconds(0.6);
    SdkParameters parameters{
        {"count", std::int32_t{4}}, {"name", std::string("x")}, {"ok", true}, {"none", {}}};
    sdk.ActivateApp();
    sdk.LogAppEvent("click_fight", 1.5f, &parameters);
    sdk.LogAppEvent("no_value", std::nullopt, nullptr);
    auto lines = Lines(SocialSdk::kSinkFileName);
    ASSERT_EQ(lines.size(), 3u);
    // `rfind` from position 0 matches only at the start of the line. The time differs on each run,
    // so only its key is compared.
    EXPECT_EQ(lines[0].rfind(R"({"time":")", 0), 0u);
    EXPECT_NE(lines[0].find(R"("event":"fb_mobile_activate_app"})"), std::string::npos) << lines[0];
    EXPECT_NE(
        lines[1].find(
            R"("event":"click_fight","valueToSum":1.5,"parameters":{"count":4,"name":"x","ok":true,"none":null}})"),
        std::string::npos)
        << lines[1];
    // A missing value leaves `valueToSum` out altogether, while missing parameters are written as
    // `null`.
    EXPECT_NE(lines[2].find(R"("event":"no_value","parameters":null})"), std::string::npos) << lines[2];
}

// The completion also runs when the start fails, so a caller has to ask `IsInitialized` before
// using the SDK.
TEST_F(SocialSdkTest, AFailingInitialisationCompletesWithoutTheSdkReady) {
    Settings::Set("sdk.social.init_fails", "1");
    int completions = 0;
    SocialSdk::Current().Init([&] { ++completions; });
    RunSeconds(0.6);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(SocialSdk::Current().IsInitialized());
}

using AttributionSdkTest = SdkSinkTest;

TEST_F(AttributionSdkTest, ItsOwnMessagesFollowItsLogLevel) {
    AttributionSdk& sdk = AttributionSdk::Current();
    sdk.SetAppId("guid");
    // Set before the start, so that the start itself is silent too.
    sdk.SetLogLevel(AttributionLogLevel::None);
    sdk.Initialize();
    RunSeconds(0.3);
    ASSERT_TRUE(sdk.IsInitialized());
    EXPECT_TRUE(Log::Ring().empty());
    EXPECT_TRUE(sdk.Attribution().empty()) << "retrieval is off";

    sdk.SetLogLevel(AttributionLogLevel::Debug);
    sdk.SendEvent({AttributionEventType::AdView, {}, {}});
    // Exactly one entry: raising the level does not bring back messages that were held back
    // before.
    ASSERT_EQ(Log::Ring().size(), 1u);
    EXPECT_EQ(Log::Ring().back().message, "AttributionSdk: event sent: Ad View");
}

TEST(SdkValue, TextForms) {
    EXPECT_EQ(SdkValueText({}), "");
    EXPECT_EQ(SdkValueText(true), "True");
    EXPECT_EQ(SdkValueText(std::int32_t{-3}), "-3");
    // A float keeps its own short form; widened to a double first, it would show digits such as
    // 0.10000000149.
    EXPECT_EQ(SdkValueText(0.1f), "0.1");
    EXPECT_EQ(SdkValueText(2.0), "2");
    EXPECT_EQ(SdkValueText(std::string("B")), "B");
}

// The first raise gives -1 and 1, and the handler added during it waits. The block then ends the
// first lifetime, so the second raise gives 2 and 100 + 2 = 102, but no -2. Two handlers remain:
// the expired one is no longer counted.
TEST(SdkEvent, HandlersAreSkippedOnceTheirLifetimeEndsAndLateSubscribersWaitForTheNextRaise) {
    SdkEvent<int> event;
    std::vector<int> heard;
    auto kept = std::make_shared<int>(0);
    {
        auto gone = std::make_shared<int>(0);
        event.Subscribe(gone, [&](int v) { heard.push_back(-v); });
        event.Subscribe(kept, [&](int v) {
            heard.push_back(v);
            // Without this condition each raise would add one more handler.
            if (v == 1)
                event.Subscribe(kept, [&](int w) { heard.push_back(100 + w); });
        });
        event.Raise(1);
    }
    event.Raise(2);
    EXPECT_EQ(heard, (std::vector<int>{-1, 1, 2, 102}));
    EXPECT_EQ(event.HandlerCount(), 2u);
}

TEST(SdkTimers, DueTimersRunInDueOrderInTheFrameTheyAreDueAndSurviveSceneLoads) {
    Log::SetConsoleEnabled(false);
    HeadlessHost host;
    SdkTimers timers(host.GetWorld(), "Timers");
    std::vector<int> order;
    timers.After(0.5, [&] { order.push_back(2); });
    timers.After(0.1, [&] {
        order.push_back(1);
        timers.After(0, [&] { order.push_back(3); });  // scheduled while running: next update
    });
    // A delay below zero is due at once, but still runs in the next update and not inside the
    // call.
    timers.After(-1, [&] { order.push_back(0); });
    host.Frame();
    EXPECT_EQ(order, std::vector<int>{0});
    host.LoadScene([] {});
    // 60 frames are well past the longest delay of 0.5 s. The timer set with delay 0 runs one
    // update after the one that set it, so 3 comes before 2 although it was added later.
    host.RunFrames(60);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(timers.PendingCount(), 0u);
    Log::SetConsoleEnabled(true);
}

}  // namespace
