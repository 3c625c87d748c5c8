// The social SDK's analytics backend and its cache, through the simulated social SDK.
#include <string>

#include "platform/data/PlayerPrefs.h"

#include "AnalyticsFixture.h"
#include "platform/sdk/SocialSdk.h"
#include "services/analytics/FBAnalyticEvent.h"

using namespace Qarn;

namespace {

// The social SDK starts out uninitialised in this fixture, so each test picks the moment it comes
// up. Two channels are watched: the log ring tells what the backend said, and the sink file tells
// what the SDK really received.
class FBAnalyticEventTest : public AnalyticsFixture {
protected:
    // Init only begins the start-up. The 0.6 seconds come to 37 frames at 60 per second, just past
    // the 0.5 s latency the base fixture sets. A failing ASSERT here returns from this helper, not
    // from the calling test.
    void BringSdkUp() {
        Engine::SocialSdk::Current().Init(nullptr);
        RunSeconds(0.6);
        ASSERT_TRUE(Engine::SocialSdk::Current().IsInitialized());
        // Drops the failure lines of earlier pushes and the SDK's own start-up lines, so that
        // tests can compare the whole ring with an exact list afterwards.
        Engine::Log::ClearRing();
    }
    // Reads the file anew on each call. The lines add up over the whole test, since clearing the
    // log ring does not touch the sink, and a file that does not exist yet gives an empty list.
    std::vector<std::string> Sent() const { return SinkLines(Engine::SocialSdk::kSinkFileName); }
};

TEST_F(FBAnalyticEventTest, EventsPushedBeforeTheSdkIsUpAreCachedAndReplayedInOrder) {
    FBAnalyticEvent backend;
    // The test keeps its own pointer to the map, both to check identity in the cache and to change
    // a value before the replay.
    auto shared = std::make_shared<AnalyticParams>(AnalyticParams{{"level", 1}});
    backend.PushEvent("a", 1, nullptr);
    backend.PushEvent("b", 2.5f, shared);
    backend.PushEvent("c", 1, nullptr);
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Push Facebook Event Failed: a", "Push Facebook Event Failed: b",
                                        "Push Facebook Event Failed: c"}));
    ASSERT_EQ(backend.CachedEvents().size(), 3u);
    // Compares the pointers, not the contents: a cache that copied the map would fail here.
    EXPECT_EQ(backend.CachedEvents()[1].param, shared) << "the very map that was passed";

    backend.PushCachedEvents();  // the SDK is still down: nothing happens
    EXPECT_EQ(backend.CachedEvents().size(), 3u);
    EXPECT_EQ(Messages().size(), 3u);

    (*shared)["level"] = 7;  // a change after the push shows in the replay
    // Coming up does not flush the cache by itself; the replay happens in the explicit call that
    // follows.
    BringSdkUp();
    backend.PushCachedEvents();
    EXPECT_TRUE(backend.CachedEvents().empty());
    // The replay first logs how many events it holds, then one line for each. A value of 1 is
    // logged as "1", while the sink writes it as 1.0.
    EXPECT_EQ(Messages(),
              (std::vector<std::string>{"Push Facebook CachedEvents: 3", "Push Facebook Event: a, 1",
                                        "Push Facebook Event: b, 2.5", "Push Facebook Event: c, 1"}));
    auto lines = Sent();
    ASSERT_EQ(lines.size(), 3u);
    // A null parameter map reaches the SDK as a JSON null, not as an empty object.
    EXPECT_NE(lines[0].find(R"("event":"a","valueToSum":1.0,"parameters":null)"), std::string::npos)
        << lines[0];
    // The level is 7 and not the 1 it had at the push, because the map is shared and is only
    // written out when the event is sent.
    EXPECT_NE(lines[1].find(R"("event":"b","valueToSum":2.5,"parameters":{"level":7})"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(R"("event":"c")"), std::string::npos);

    Engine::Log::ClearRing();
    backend.PushCachedEvents();  // empty cache: nothing logged, nothing sent
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Sent().size(), 3u);
}

// A direct push does not flush what is waiting, so the sink order is "new" and then "old",
// although "old" was pushed first.
TEST_F(FBAnalyticEventTest, OnceTheSdkIsUpEventsGoOutAtOnceAheadOfOlderCachedOnes) {
    FBAnalyticEvent backend;
    backend.PushEvent("old", 1, nullptr);
    BringSdkUp();
    auto param = std::make_shared<AnalyticParams>(AnalyticParams{{"count", 3}, {"name", std::string("x")}});
    backend.PushEvent("new", 0.5f, param);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Push Facebook Event: new, 0.5"});
    // "old" is still waiting: the successful push neither sent it nor added "new" to the cache.
    EXPECT_EQ(backend.CachedEvents().size(), 1u);
    backend.PushCachedEvents();
    auto lines = Sent();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(R"("event":"new","valueToSum":0.5,"parameters":{"count":3,"name":"x"})"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(R"("event":"old")"), std::string::npos);
}

// ---- the outbox: the cache on disk ------------------------------------------------------------------

class FBAnalyticEventOutboxTest : public FBAnalyticEventTest {
protected:
    // The base goes first because it switches PlayerPrefs to memory; opening the store before that
    // would be undone.
    void SetUp() override {
        FBAnalyticEventTest::SetUp();
        storeDir = dataDir / "store";
        OpenStore();
    }
    // Leaves the store on disk before the fixture's temporary directory is destroyed, and keeps
    // the next test from starting on it.
    void TearDown() override {
        Engine::PlayerPrefs::UseInMemory();
        FBAnalyticEventTest::TearDown();
    }
    void OpenStore() { ASSERT_TRUE(Engine::PlayerPrefs::Open(storeDir).ok); }
    /// The app dies: whatever the last save did not commit is gone.
    void Kill() {
        // Skipping the save is what makes this a kill. Reopening the same directory then brings
        // back just the state that was last committed.
        Engine::PlayerPrefs::CloseWithoutSaving();
        OpenStore();
    }
    // Cuts out the text between the six-character marker and the next quote. For {"id":"k7"} the
    // marker is at 1, the value starts at 7, the closing quote is at 9, and 9 - 1 - 6 gives two
    // characters. A line without an id gives an empty string, so tests check for that before
    // trusting that two ids are equal.
    static std::string IdOf(const std::string& line) {
        auto at = line.find(R"("id":")");
        return at == std::string::npos ? "" : line.substr(at + 6, line.find('"', at + 6) - at - 6);
    }
    std::filesystem::path storeDir;
};

TEST_F(FBAnalyticEventOutboxTest, CachedEventsSurviveAKillAndAreSentByTheNextRunInOrderWithTheirIds) {
    std::vector<std::string> ids;
    {
        FBAnalyticEvent backend;
        backend.PushEvent("a", 1, nullptr);
        backend.PushEvent("b", 2.5f,
                          std::make_shared<AnalyticParams>(AnalyticParams{
                              {"level", 4}, {"big", std::int64_t{1} << 40}, {"name", std::string("x")}}));
        for (const auto& event : backend.CachedEvents())
            ids.push_back(event.id);
    }
    EXPECT_NE(ids[0], ids[1]);
    // The test never saves by itself, so what survives here was committed by the backend.
    Kill();

    FBAnalyticEvent restarted;
    // The earlier run's events are loaded on construction, before any call is made.
    ASSERT_EQ(restarted.CachedEvents().size(), 2u);
    restarted.PushEvent("c", 1, nullptr);  // this run's own comes after the earlier run's
    BringSdkUp();
    restarted.PushCachedEvents();
    auto lines = Sent();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(R"("event":"a")"), std::string::npos) << lines[0];
    // 1099511627776 is 2 to the power of 40, too large for 32 bits, so the stored form has to keep
    // the 64-bit type as well as the name and the order.
    EXPECT_NE(lines[1].find(
                  R"("event":"b","valueToSum":2.5,"parameters":{"level":4,"big":1099511627776,"name":"x"})"),
              std::string::npos)
        << "the parameters, their types and their order survive the restart: " << lines[1];
    EXPECT_NE(lines[2].find(R"("event":"c")"), std::string::npos);
    // The id belongs to the event and not to the run, which lets a repeated delivery be
    // recognised.
    EXPECT_EQ(IdOf(lines[0]), ids[0]);
    EXPECT_EQ(IdOf(lines[1]), ids[1]);
    EXPECT_NE(IdOf(lines[2]), "");
    EXPECT_NE(IdOf(lines[2]), ids[0]) << "ids never repeat across runs";
    EXPECT_EQ(restarted.Outbox().Size(), 0u);
}

TEST_F(FBAnalyticEventOutboxTest, AKillBetweenDeliveryAndTheNextSaveSendsTheEventAgainUnderTheSameId) {
    {
        FBAnalyticEvent backend;
        backend.PushEvent("once", 1, nullptr);
        BringSdkUp();
        backend.PushCachedEvents();
    }
    // The event has reached the sink, but its removal from the outbox has not reached the disk, so
    // the next run finds it again. Delivery is thus at least once, not exactly once.
    Kill();  // the removal was not saved yet
    {
        FBAnalyticEvent restarted;
        ASSERT_EQ(restarted.CachedEvents().size(), 1u);
        restarted.PushCachedEvents();
        // Commits the removal, which the second kill therefore cannot undo.
        Engine::PlayerPrefs::Save();
    }
    Kill();
    FBAnalyticEvent third;
    EXPECT_TRUE(third.CachedEvents().empty()) << "a saved removal is final";
    auto lines = Sent();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(IdOf(lines[0]), "");
    EXPECT_EQ(IdOf(lines[0]), IdOf(lines[1]));
}

TEST_F(FBAnalyticEventOutboxTest, TheOutboxKeepsItsBoundDroppingTheOldestAndCountingThem) {
    {
        FBAnalyticEvent backend(OutboxLimits{.maxEvents = 3});
        for (const char* name : {"e1", "e2", "e3", "e4", "e5"})
            backend.PushEvent(name, 1, nullptr);
        EXPECT_EQ(backend.Outbox().Size(), 3u);
        // Five pushes against a bound of three push out e1 and e2. The bound applies to the stored
        // outbox alone.
        EXPECT_EQ(backend.Outbox().Dropped(), 2);
        // The cache in memory keeps every event of the run.
        ASSERT_EQ(backend.CachedEvents().size(), 5u);
        EXPECT_EQ(backend.CachedEvents().front().eventName, "e1");
    }
    Kill();
    {
        FBAnalyticEvent restarted(OutboxLimits{.maxEvents = 3});
        ASSERT_EQ(restarted.CachedEvents().size(), 3u);
        EXPECT_EQ(restarted.CachedEvents().front().eventName, "e3");
        EXPECT_EQ(restarted.Outbox().Dropped(), 2) << "the count survives the kill";
    }
    // A bound lowered since: the older entries go, counted, and leave no key behind.
    Kill();
    {
        FBAnalyticEvent lowered(OutboxLimits{.maxEvents = 1});
        ASSERT_EQ(lowered.CachedEvents().size(), 1u);
        EXPECT_EQ(lowered.CachedEvents().front().eventName, "e5");
        // The two dropped before plus e3 and e4, which the lower bound of one pushes out on
        // loading.
        EXPECT_EQ(lowered.Outbox().Dropped(), 4);
        // Entries are numbered from 0 in the order of the pushes, so e3 and e4 were stored under 2
        // and 3.
        EXPECT_FALSE(Engine::PlayerPrefs::HasKey("Analytics.Outbox.Social.2"));
        EXPECT_FALSE(Engine::PlayerPrefs::HasKey("Analytics.Outbox.Social.3"));
    }
    // The byte bound: each entry here is some 60 bytes.
    FBAnalyticEvent small(OutboxLimits{.maxEvents = 100, .maxBytes = 200});
    // At some 60 bytes each, three entries fit into 200 bytes. The lower limit on the size shows
    // that the bound is not met by simply emptying the outbox.
    for (int i = 0; i < 10; ++i)
        small.PushEvent("bytes", 1, nullptr);
    EXPECT_LE(small.Outbox().Bytes(), 200u);
    EXPECT_GE(small.Outbox().Size(), 2u);
    EXPECT_EQ(small.CachedEvents().size(), 1u + 10u) << "the earlier run's event and all of this run's";
}

// What the outbox dropped to keep its bound still goes out from the cache, in order, in the same run.
TEST_F(FBAnalyticEventOutboxTest, EventsTheOutboxDroppedStillGoOutInTheSameRun) {
    FBAnalyticEvent backend(OutboxLimits{.maxEvents = 2});
    for (const char* name : {"e1", "e2", "e3", "e4"})
        backend.PushEvent(name, 1, nullptr);
    ASSERT_EQ(backend.Outbox().Dropped(), 2);
    BringSdkUp();
    backend.PushCachedEvents();
    const auto lines = Sent();
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find("\"event\":\"e" + std::to_string(i + 1) + "\""), std::string::npos)
            << lines[i];
    EXPECT_EQ(backend.Outbox().Size(), 0u);
}

TEST_F(FBAnalyticEventOutboxTest, AnUnreadableEntryIsDroppedAndCountedAndTheRestIsSent) {
    {
        FBAnalyticEvent backend;
        backend.PushEvent("first", 1, nullptr);
        backend.PushEvent("second", 1, nullptr);
    }
    Engine::PlayerPrefs::SetString("Analytics.Outbox.Social.0", "{not json");
    // Without this save the kill would discard the damaged text and bring back the readable entry.
    Engine::PlayerPrefs::Save();
    Kill();
    FBAnalyticEvent restarted;
    // The damaged entry does not stop the loading: the one behind it is still read.
    ASSERT_EQ(restarted.CachedEvents().size(), 1u);
    EXPECT_EQ(restarted.CachedEvents()[0].eventName, "second");
    EXPECT_EQ(restarted.Outbox().Dropped(), 1);
}

}  // namespace
