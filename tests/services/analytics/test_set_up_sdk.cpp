// Bringing the social SDK up, and the substitute set-up.
#include <thread>
#include <vector>

#include "AnalyticsFixture.h"
#include "platform/sdk/SocialSdk.h"
#include "services/analytics/SetUpFacebookModule.h"
#include "services/analytics/SetUpSdkMock.h"

using namespace Qarn;
using Engine::MainThreadDispatcher;

namespace {

using SetUpFacebookModuleTest = AnalyticsFixture;

TEST_F(SetUpFacebookModuleTest, TheCompletionComesFromAnotherThreadAndTheCallbackRunsOnTheMainThreadOnce) {
    SetUpFacebookModule module;
    std::vector<bool> first, second;
    std::thread::id callbackThread;
    // The callback notes the thread it runs on, so the test can tell the SDK's thread from the one
    // that pumps the dispatcher.
    module.Init([&](bool ready) {
        first.push_back(ready);
        callbackThread = std::this_thread::get_id();
    });
    EXPECT_EQ(module.GetState(), SdkState::Initializing);
    // A second call during set-up is refused with a log line. Its callback is not queued behind
    // the first one and never runs, as the checks on `second` show.
    module.Init([&](bool ready) { second.push_back(ready); });
    EXPECT_EQ(Logged("Call Init Facebook while initializing"), 1);
    EXPECT_FALSE(module.IsReady());

    RunSeconds(0.6);
    // The state changes when the completion arrives, ahead of the callback: the module is already
    // ready while the callback still waits in the dispatcher.
    EXPECT_EQ(module.GetState(), SdkState::Initialized);
    EXPECT_TRUE(module.IsReady());
    EXPECT_EQ(Logged("Facebook init done"), 1);
    EXPECT_TRUE(first.empty()) << "handed over from the SDK's thread: waits for the pump";
    // One pending entry, for the first call. RunSeconds does not pump the dispatcher, so the test
    // does it by hand.
    ASSERT_EQ(MainThreadDispatcher::PendingCount(), 1u);
    MainThreadDispatcher::Pump();
    EXPECT_EQ(first, std::vector<bool>{true});
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_TRUE(second.empty()) << "the refused call's callback is dropped";
    RunSeconds(1);
    EXPECT_EQ(first.size(), 1u);

    auto lines = SinkLines(Engine::SocialSdk::kSinkFileName);
    // A successful set-up sends one activation event, and the refused second call adds none.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(Engine::SocialSdk::kActivateAppEvent), std::string::npos);

    // Once initialized, a further call logs a line and drops its callback, even after another
    // pump. A caller who comes late must ask IsReady instead of waiting for the callback.
    module.Init([&](bool ready) { second.push_back(ready); });
    EXPECT_EQ(Logged("Call Init Facebook but initialized"), 1);
    MainThreadDispatcher::Pump();
    EXPECT_TRUE(second.empty());
}

TEST_F(SetUpFacebookModuleTest, AFailedSetUpReportsFalseAndMayBeAskedAgain) {
    Engine::Settings::Set("sdk.social.init_fails", "1");
    SetUpFacebookModule module;
    std::vector<bool> results;
    module.Init([&](bool ready) { results.push_back(ready); });
    RunSeconds(0.6);
    MainThreadDispatcher::Pump();
    EXPECT_EQ(results, std::vector<bool>{false});
    // Going back to NotInit is what lets the second Init below through. The failure is reported to
    // the callback through the dispatcher, just like a success.
    EXPECT_EQ(module.GetState(), SdkState::NotInit) << "not FailInit";
    EXPECT_EQ(Logged("Facebook init fail"), 1);
    EXPECT_EQ(Engine::Log::Ring().back().type, Engine::LogType::Error);

    Engine::Settings::Set("sdk.social.init_fails", "0");
    module.Init([&](bool ready) { results.push_back(ready); });
    EXPECT_EQ(module.GetState(), SdkState::Initializing);
    RunSeconds(0.6);
    MainThreadDispatcher::Pump();
    // The same vector collects both attempts: false from the first and true from the retry.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(module.GetState(), SdkState::Initialized);
}

TEST_F(SetUpFacebookModuleTest, WhenTheSdkIsAlreadyUpTheCallbackRunsBeforeInitReturns) {
    // The SDK is brought up without the module, so the new module starts with no state of its own
    // and finds the SDK ready.
    Engine::SocialSdk::Current().Init(nullptr);
    RunSeconds(0.6);
    SetUpFacebookModule module;
    std::vector<bool> results;
    module.Init([&](bool ready) { results.push_back(ready); });
    // Nothing has been pumped since Init, so the callback ran inside the call. Callers must be
    // ready for it to run before Init returns as well as later.
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(module.GetState(), SdkState::Initialized);
    EXPECT_EQ(Logged("Facebook init done"), 1);
}

TEST_F(SetUpFacebookModuleTest, AModuleGoneBeforeTheCompletionLeavesTheCallbackSafe) {
    // Declared outside the inner block because the callback writes to it after the module is gone.
    std::vector<bool> results;
    {
        SetUpFacebookModule module;
        module.Init([&](bool ready) { results.push_back(ready); });
    }
    RunSeconds(0.6);
    MainThreadDispatcher::Pump();
    // Destroying the module does not cancel the callback: it still arrives with the SDK's result,
    // so whatever it captures has to outlive the module.
    EXPECT_EQ(results, std::vector<bool>{true});
}

TEST(SetUpSdkMock, FailsAtOnceOnTheCallersThread) {
    SetUpSdkMock mock;
    std::vector<bool> results;
    mock.Init([&](bool ready) { results.push_back(ready); });
    // A null callback is accepted, and the call adds nothing to the results.
    mock.Init(nullptr);
    EXPECT_EQ(results, std::vector<bool>{false});
    // The substitute ends in FailInit, whereas a failed Facebook set-up goes back to NotInit.
    EXPECT_EQ(mock.GetState(), SdkState::FailInit);
    EXPECT_FALSE(mock.IsReady());
}

}  // namespace
