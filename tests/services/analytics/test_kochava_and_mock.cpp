// The attribution backend through the simulated attribution SDK, and the logging backend.
#include "AnalyticsFixture.h"
#include "platform/sdk/AttributionSdk.h"
#include "services/analytics/AnalyticEventMock.h"
#include "services/analytics/KochavaAnalyticModule.h"

using namespace Qarn;
using Engine::AttributionSdk;

namespace {

using KochavaAnalyticModuleTest = AnalyticsFixture;

// The identifier, log level and attribution flag are readable as soon as the constructor returns,
// while IsInitialized and the attribution data are checked after 0.3 seconds because the SDK
// finishes starting on its own time.
TEST_F(KochavaAnalyticModuleTest, ConstructionConfiguresAndStartsTheSdkForThePlatform) {
    KochavaAnalyticModule module("android-guid", "ios-guid");
    AttributionSdk& sdk = AttributionSdk::Current();
    EXPECT_EQ(sdk.AppId(), "android-guid");
    EXPECT_EQ(sdk.LogLevel(), Engine::AttributionLogLevel::Info);
    EXPECT_TRUE(sdk.RetrievesAttribution());
    RunSeconds(0.3);
    EXPECT_TRUE(sdk.IsInitialized());
    EXPECT_FALSE(sdk.Attribution().empty());
}

TEST_F(KochavaAnalyticModuleTest, OnAnotherPlatformTheIosIdentifierIsUsed) {
    // The platform has to be switched before the module is built: the identifier is checked right
    // after construction, with no time run in between.
    Engine::Application::SetPlatform(Engine::RuntimePlatform::IPhonePlayer);
    KochavaAnalyticModule module("android-guid", "ios-guid");
    EXPECT_EQ(AttributionSdk::Current().AppId(), "ios-guid");
}

TEST_F(KochavaAnalyticModuleTest, AdEventsAreDroppedUntilTheSdkIsUpThenSentAsStandardEvents) {
    KochavaAnalyticModule module("android-guid", "ios-guid");
    // These calls arrive while the SDK is still starting. The module drops them instead of
    // queueing them, so they leave neither a log line nor an entry in the event file.
    module.PushEventFullAd();
    module.PushEventRewardAd();
    module.PushEvent("ignored", 1, nullptr);
    RunSeconds(0.3);
    // Checked after the start-up time has passed, so an event that had merely been queued would
    // have been written by now.
    EXPECT_TRUE(SinkLines(AttributionSdk::kSinkFileName).empty());
    EXPECT_EQ(Logged("kochava show full ad"), 0);

    module.PushEventFullAd();
    module.PushEventRewardAd();
    EXPECT_EQ(Logged("kochava show full ad"), 1);
    EXPECT_EQ(Logged("kochava show reward ad"), 1);
    auto lines = SinkLines(AttributionSdk::kSinkFileName);
    // Exactly two lines: the calls made after start-up, with nothing from the three earlier ones.
    ASSERT_EQ(lines.size(), 2u);
    // The closing brace straight after the type is part of the pattern, so the line must end
    // there, with no name or price field. A full-screen ad becomes "Ad View" and a rewarded one
    // "Achievement".
    EXPECT_NE(lines[0].find(R"("appId":"android-guid","type":"Ad View"})"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("type":"Achievement"})"), std::string::npos) << lines[1];
}

TEST_F(KochavaAnalyticModuleTest, APurchaseSentBeforeTheSdkIsUpIsWrittenOnceItIs) {
    KochavaAnalyticModule module("android-guid", "ios-guid");
    // Sent to the SDK directly, past the module. The SDK itself keeps an early event and writes it
    // once it is up, unlike the module, which drops its own early ad events.
    AttributionSdk::Current().SendEvent({Engine::AttributionEventType::Purchase, "pack_small", 0.99});
    EXPECT_TRUE(SinkLines(AttributionSdk::kSinkFileName).empty());
    RunSeconds(0.3);
    auto lines = SinkLines(AttributionSdk::kSinkFileName);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(R"("type":"Purchase","name":"pack_small","price":0.99})"), std::string::npos)
        << lines[0];
}

TEST_F(KochavaAnalyticModuleTest, WithoutAnAppIdTheSdkNeverStarts) {
    // The Android identifier is the one in use here, and it is empty. The iOS identifier is not
    // taken as a fallback.
    KochavaAnalyticModule module("", "ios-guid");
    // More than three times the 0.3 seconds that are enough for a start in the tests above.
    RunSeconds(1);
    EXPECT_FALSE(AttributionSdk::Current().IsInitialized());
    module.PushEventFullAd();
    EXPECT_TRUE(SinkLines(AttributionSdk::kSinkFileName).empty());
}

using AnalyticEventMockTest = AnalyticsFixture;

TEST_F(AnalyticEventMockTest, LogsTheNameAndEachParameterButNotTheValue) {
    AnalyticEventMock mock;
    mock.PushEvent("e", 5, nullptr);
    // A null map adds no parameter lines, and the value 5 does not show up in the log.
    EXPECT_EQ(Messages(), std::vector<std::string>{"AnalyticMockEvent: e"});

    Engine::Log::ClearRing();
    // One parameter of each kind: an integer, an empty value, a float and a string. The empty one
    // still gets its "Param value: " line with nothing after it, so keys and values stay paired.
    auto param = std::make_shared<AnalyticParams>(AnalyticParams{
        {"count", 2}, {"empty", std::monostate{}}, {"ratio", 0.25f}, {"version", std::string("B")}});
    mock.PushEvent("f", 1, param);
    mock.SetUserProperty("AB_Version", "B");
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"AnalyticMockEvent: f", "Param key: count", "Param value: 2",
                                        "Param key: empty", "Param value: ", "Param key: ratio",
                                        "Param value: 0.25", "Param key: version", "Param value: B",
                                        "AnalyticMock SetUserProperty: AB_Version; B"}));
}

TEST_F(AnalyticEventMockTest, KeepsTheNewestEventsWithTheirValuesAndTheirMapsAsPushed) {
    AnalyticEventMock mock;
    auto param = std::make_shared<AnalyticParams>(AnalyticParams{{"level", 3}});
    // The map is shared with the caller, so the mock has to copy it at the push. Keeping the
    // pointer would make the record show level 4 after the change below.
    mock.PushEvent("first", 0.75f, param);
    (*param)["level"] = 4;  // changed after the push: the record keeps what was pushed
    mock.PushEvent("second", 2, nullptr);
    ASSERT_EQ(mock.Pushed().size(), 2u);
    EXPECT_EQ(mock.Pushed()[0].eventName, "first");
    EXPECT_EQ(mock.Pushed()[0].value, 0.75f);
    EXPECT_EQ(*mock.Pushed()[0].param, (AnalyticParams{{"level", 3}}));
    // A null map is recorded as an empty one, so a reader of the record can dereference param
    // without a check.
    EXPECT_TRUE(mock.Pushed()[1].param->empty());

    // Two events are already held, so kKept more pushes make kKept + 2 in total, and exactly
    // "first" and "second" have to go.
    for (std::size_t i = 0; i < AnalyticEventMock::kKept; ++i)
        mock.PushEvent("later", static_cast<float>(i), nullptr);
    ASSERT_EQ(mock.Pushed().size(), AnalyticEventMock::kKept);
    EXPECT_EQ(mock.Pushed().front().eventName, "later") << "the oldest were dropped first";
    // Value 0 belongs to the first push of the loop, which shows that none of the new events was
    // dropped along with the two old ones.
    EXPECT_EQ(mock.Pushed().front().value, 0);
    EXPECT_EQ(mock.Pushed().back().value, static_cast<float>(AnalyticEventMock::kKept - 1));

    mock.SetUserProperty("AB_Version", "B");
    EXPECT_EQ(mock.UserProperties(), (std::deque<std::pair<std::string, std::string>>{{"AB_Version", "B"}}));
}

}  // namespace
