// The social SDK's analytics backend and its cache, through the simulated social SDK.
#include <string>

#include "AnalyticsFixture.h"
#include "platform/sdk/SocialSdk.h"
#include "services/analytics/FBAnalyticEvent.h"

using namespace Qarn;

namespace {

class FBAnalyticEventTest : public AnalyticsFixture {
protected:
    void BringSdkUp() {
        Engine::SocialSdk::Current().Init(nullptr);
        RunSeconds(0.6);
        ASSERT_TRUE(Engine::SocialSdk::Current().IsInitialized());
        Engine::Log::ClearRing();
    }
    std::vector<std::string> Sent() const { return SinkLines(Engine::SocialSdk::kSinkFileName); }
};

TEST_F(FBAnalyticEventTest, EventsPushedBeforeTheSdkIsUpAreCachedAndReplayedInOrder) {
    FBAnalyticEvent backend;
    auto shared = std::make_shared<AnalyticParams>(AnalyticParams{{"level", 1}});
    backend.PushEvent("a", 1, nullptr);
    backend.PushEvent("b", 2.5f, shared);
    backend.PushEvent("c", 1, nullptr);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Push Facebook Event Failed: a", "Push Facebook Event Failed: b",
                                        "Push Facebook Event Failed: c"}));
    ASSERT_EQ(backend.CachedEvents().size(), 3u);
    EXPECT_EQ(backend.CachedEvents()[1].param, shared) << "the very map that was passed";

    backend.PushCachedEvents();  // the SDK is still down: nothing happens
    EXPECT_EQ(backend.CachedEvents().size(), 3u);
    EXPECT_EQ(Messages().size(), 3u);

    (*shared)["level"] = 7;  // a change after the push shows in the replay
    BringSdkUp();
    backend.PushCachedEvents();
    EXPECT_TRUE(backend.CachedEvents().empty());
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Push Facebook CachedEvents: 3", "Push Facebook Event: a, 1",
                                        "Push Facebook Event: b, 2.5", "Push Facebook Event: c, 1"}));
    auto lines = Sent();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(R"("event":"a","valueToSum":1.0,"parameters":null)"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(R"("event":"b","valueToSum":2.5,"parameters":{"level":7})"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(R"("event":"c")"), std::string::npos);

    Engine::Log::ClearRing();
    backend.PushCachedEvents();  // empty cache: nothing logged, nothing sent
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Sent().size(), 3u);
}

TEST_F(FBAnalyticEventTest, OnceTheSdkIsUpEventsGoOutAtOnceAheadOfOlderCachedOnes) {
    FBAnalyticEvent backend;
    backend.PushEvent("old", 1, nullptr);
    BringSdkUp();
    auto param = std::make_shared<AnalyticParams>(AnalyticParams{{"count", 3}, {"name", std::string("x")}});
    backend.PushEvent("new", 0.5f, param);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Push Facebook Event: new, 0.5"});
    EXPECT_EQ(backend.CachedEvents().size(), 1u);
    backend.PushCachedEvents();
    auto lines = Sent();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(R"("event":"new","valueToSum":0.5,"parameters":{"count":3,"name":"x"})"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(R"("event":"old")"), std::string::npos);
}

}  // namespace
