/*
 * Runs the time module against a real HTTP server on the loopback address and steps a headless
 * world until its callbacks arrive. SetUp fixes the time zone, starts the server and points the
 * module at it; each test then picks a check type, sets the status and body to answer, and sends a
 * request. The server answers on its own thread, so the hit counter and the hold switch are
 * atomic, and body and status are written only between requests. Results are judged by the
 * callback values, the stored time and the log ring.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "persistence/JsonSerializerModule.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/net/WebClient.h"
#include "services/time/TimeServerModule.h"
#include "tests/support/LoopbackServer.h"

using Engine::DateTime;
using Engine::DateTimeKind;
using Qarn::TimeCheckType;
using Qarn::TimeServerModule;
using TestNet::LoopbackServer;
using TestNet::StepUntil;

namespace {

// Compares whole messages. The ring is cleared in SetUp, so a match comes from the current test.
bool Logged(const std::string& message) {
    for (const Engine::LogEntry& entry : Engine::Log::Ring())
        if (entry.message == message)
            return true;
    return false;
}

// Records every callback of one request or poll.
struct Calls {
    std::vector<bool> results;
    // The callback keeps a pointer to this object, so a Calls must stay in place for as long as
    // the request or poll may call back. Results are collected in a list so that a second callback
    // shows as well.
    std::function<void(bool)> Callback() {
        return [this](bool result) { results.push_back(result); };
    }
};

class TimeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Log::ClearRing();
        // Five hours east of UTC all year, so local and UTC readings differ in a known way.
        if (const char* zone = std::getenv("TZ"))
            m_OldZone = zone;
        // POSIX zone strings count hours west of UTC, so "-5" means five hours east. tzset makes
        // the C library take up the new value.
        setenv("TZ", "XYZ-5", 1);
        tzset();
        Engine::Settings::Set("http.timeout_s", "2");
        // The hit is counted before the wait, so a test can see that a request has arrived while
        // m_Hold still keeps it unanswered.
        m_Server.Http().Get(TimeServerModule::REQUEST_PATH,
                            [this](const httplib::Request&, httplib::Response& res) {
                                ++m_Hits;
                                while (m_Hold)
                                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                res.status = m_Status;
                                res.set_content(m_Body, "text/plain");
                            });
        m_Server.Start();
        // The world owns this component; the fixture only borrows the pointer, and the module runs
        // its tasks on it.
        m_Host = &Engine::CreateObject("Services").AddComponent<TestNet::Owner>();
        m_Module = std::make_unique<TimeServerModule>(*m_Host, m_Json);
        m_Module->SetServerURL(m_Server.Url(TimeServerModule::REQUEST_PATH));
    }
    void TearDown() override {
        // Released first, because a handler still waiting in its loop would never finish. The
        // module goes next, while the world and the server it uses still exist.
        m_Hold = false;
        m_Module.reset();
        Engine::Settings::Clear();
        if (m_OldZone.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_OldZone.c_str(), 1);
        tzset();
    }

    // One request, stepped until its callback arrives.
    std::vector<bool> RequestOnce() {
        // Stepping stops at the first callback. If none comes, the EXPECT fails and the returned
        // list is empty.
        Calls calls;
        m_Module->RequestTimeNow(calls.Callback());
        EXPECT_TRUE(StepUntil(m_World, [&] { return !calls.results.empty(); }));
        return calls.results;
    }

    // The world, server and serializer stand above the module, which uses them, and are therefore
    // destroyed after it.
    Engine::HeadlessHost m_World;
    LoopbackServer m_Server;
    Qarn::JsonSerializerModule m_Json;
    TestNet::Owner* m_Host = nullptr;
    std::unique_ptr<TimeServerModule> m_Module;
    std::string m_OldZone;
    // What the endpoint answers; written before the request goes out.
    std::string m_Body = "1700000000";
    int m_Status = 200;
    std::atomic<int> m_Hits{0};
    std::atomic<bool> m_Hold{false};
};

}  // namespace

TEST_F(TimeServerTest, OfflineAnswersAtOnceWithoutARequest) {
    m_Module->SetCheckType(TimeCheckType::AllOffline);
    Calls calls;
    m_Module->RequestTimeNow(calls.Callback());
    // Checked before any frame has run: offline, the callback comes from within the request call
    // itself and reports success.
    EXPECT_EQ(calls.results, std::vector<bool>{true});
    EXPECT_FALSE(m_Module->IsHaveTimeNow());
    EXPECT_EQ(m_Module->GetTimeNow().Kind(), DateTimeKind::Local);
    m_World.RunFrames(3);
    EXPECT_EQ(m_Hits, 0);
    // No web client exists in the world, so not even the means for a request was set up.
    EXPECT_EQ(m_World.GetWorld().FindSystem<Engine::WebClient>(), nullptr);
}

TEST_F(TimeServerTest, GoodAnswerIsKeptInUtcAndLocalTime) {
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    // Zero seconds is the start of 1970 in UTC, which the zone from SetUp turns into 05:00 local
    // time.
    m_Body = " 0\n";  // white space around the digits is allowed
    EXPECT_EQ(RequestOnce(), std::vector<bool>{true});
    ASSERT_TRUE(m_Module->IsHaveTimeNow());
    EXPECT_EQ(m_Module->GetTimeNow(), DateTime(1970, 1, 1));
    EXPECT_EQ(m_Module->GetTimeNow().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(m_Module->GetTimeNowToLocal(), DateTime(1970, 1, 1, 5, 0, 0));
    EXPECT_EQ(m_Module->GetTimeNowToLocal().Kind(), DateTimeKind::Local);
    // Of the two spaces, one belongs to the message and one to the body, which is logged before it
    // is trimmed.
    EXPECT_TRUE(Logged("TimeServer:  0\\n")) << "the body's line feed is escaped";
    EXPECT_TRUE(Logged("Time Server now:01/01/1970 00:00:00"));
    EXPECT_TRUE(Logged("Time Server to Local now:01/01/1970 05:00:00"));

    // The stored answer does not move on by itself.
    const DateTime first = m_Module->GetTimeNow();
    // A minute of world time passes. A caller who needs a running clock has to ask again.
    m_World.GetWorld().Step(60);
    EXPECT_EQ(m_Module->GetTimeNow(), first);
}

// The answer itself is the current time in UTC; only the local reading depends on the zone. Neither a
// repeated hour of a clock change nor the end of the range may move it.
TEST_F(TimeServerTest, TheUtcAnswerIsKeptAsItCameInEveryZone) {
    struct Case {
        const char* zone;
        DateTime utc;
        DateTime local;
    };
    // The offsets give the local column: 06:30 less 5 hours and 05:30 less 4 hours are both 01:30.
    // 22:00 on the last day plus 5 hours would pass the year 9999 and stops at MaxTicks; 02:00 on
    // the first day less 5 hours stops at the first moment of year 1.
    const Case cases[] = {
        // The second 01:30 of a November night in New York (standard time again).
        {"EST5EDT,M3.2.0,M11.1.0", DateTime(2024, 11, 3, 6, 30, 0), DateTime(2024, 11, 3, 1, 30, 0)},
        // The first 01:30 of that night, still on summer time.
        {"EST5EDT,M3.2.0,M11.1.0", DateTime(2024, 11, 3, 5, 30, 0), DateTime(2024, 11, 3, 1, 30, 0)},
        // Near the end of the range, behind UTC and ahead of it (the local reading is clamped there).
        {"XYZ+5", DateTime(9999, 12, 31, 23, 0, 0), DateTime(9999, 12, 31, 18, 0, 0)},
        {"XYZ-5", DateTime(9999, 12, 31, 22, 0, 0), DateTime(DateTime::MaxTicks)},
        {"XYZ-5", DateTime(1, 1, 1, 0, 0, 0), DateTime(1, 1, 1, 5, 0, 0)},
        {"XYZ+5", DateTime(1, 1, 1, 2, 0, 0), DateTime(1, 1, 1, 0, 0, 0)},
    };
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.utc.ToString());
        setenv("TZ", c.zone, 1);
        tzset();
        // The body is the number of seconds since 1970, which is negative for the cases in year 1.
        // DateTime(1, 1, 1) gives -62135596800, so signed answers have to be accepted.
        m_Body =
            std::to_string((c.utc.Ticks() - DateTime(1970, 1, 1).Ticks()) / Engine::TimeSpan::TicksPerSecond);
        EXPECT_EQ(RequestOnce(), std::vector<bool>{true});
        EXPECT_EQ(m_Module->GetTimeNow(), c.utc);
        EXPECT_EQ(m_Module->GetTimeNow().Kind(), DateTimeKind::Utc);
        EXPECT_EQ(m_Module->GetTimeNowToLocal().Ticks(), c.local.Ticks());
    }
}

// A failure is reported as false for AllOnline, but as true for Mix, which accepts the device
// clock instead. The log line is the same for both, and neither keeps a time. Twenty nines
// overflow 64 bits and fail to parse, whereas 253402300800 is the first second of the year 10000
// and -62135596801 the last one before year 1: both parse and are then refused by range.
TEST_F(TimeServerTest, FailuresReportByCheckType) {
    struct Case {
        TimeCheckType type;
        int status;
        const char* body;
        bool reported;
        const char* logged;
    } const cases[] = {
        {TimeCheckType::AllOnline, 200, "abc", false, "error to long"},
        {TimeCheckType::Mix, 200, "abc", true, "error to long"},
        {TimeCheckType::AllOnline, 500, "1700000000", false, "Error get time server: HTTP error 500"},
        {TimeCheckType::Mix, 500, "1700000000", true, "Error get time server: HTTP error 500"},
        {TimeCheckType::AllOnline, 200, "", false, "error to long"},
        {TimeCheckType::AllOnline, 200, "99999999999999999999", false, "error to long"},
        // Past the year 9999: parses, but cannot be held.
        {TimeCheckType::AllOnline, 200, "253402300800", false,
         "Time server answer out of range: 253402300800"},
        {TimeCheckType::Mix, 200, "-62135596801", true, "Time server answer out of range: -62135596801"},
    };
    for (const Case& c : cases) {
        // Several cases log the same text, so a line left from the case before could hide a
        // missing one.
        Engine::Log::ClearRing();
        m_Module->SetCheckType(c.type);
        m_Status = c.status;
        m_Body = c.body;
        EXPECT_EQ(RequestOnce(), std::vector<bool>{c.reported}) << c.body;
        EXPECT_TRUE(Logged(c.logged)) << c.logged;
        EXPECT_FALSE(m_Module->IsHaveTimeNow()) << c.body;
        // Back on the device clock.
        EXPECT_EQ(m_Module->GetTimeNow().Kind(), DateTimeKind::Local);
        // The two clock readings are taken one after the other, so they are compared with a minute
        // to spare. A zone mistake would be off by hours.
        EXPECT_NEAR((m_Module->GetTimeNowToLocal() - DateTime::Now()).TotalSeconds(), 0, 60);
    }
}

TEST_F(TimeServerTest, UnreachableServerFailsAndTheNextRequestMayStart) {
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    m_Module->SetServerURL(TestNet::ClosedUrl(TimeServerModule::REQUEST_PATH));
    // The failed request must also free the module for the next. If it still counted as in flight,
    // the second request would be refused without a callback and RequestOnce would time out.
    EXPECT_EQ(RequestOnce(), std::vector<bool>{false});
    m_Module->SetServerURL(m_Server.Url(TimeServerModule::REQUEST_PATH));
    EXPECT_EQ(RequestOnce(), std::vector<bool>{true});
    EXPECT_TRUE(m_Module->IsHaveTimeNow());
}

TEST_F(TimeServerTest, HangingTricklingAndOversizedAnswersFailInBoundedTime) {
    // Sends one byte each 50 ms without end. Data keeps coming, so a limit on silence alone would
    // never fire; the 0.3 s must cover the whole request, which stops after about six bytes.
    m_Server.Http().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return sink.write("1", 1);
        });
    });
    // 4096 bytes against the limit of 1024 set below.
    m_Server.Http().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(4096, '7'), "text/plain");
    });
    TestNet::SilentServer silent;
    // Replaces the two seconds from SetUp, so that the two time-outs end the test quickly.
    Engine::Settings::Set("http.timeout_s", "0.3");
    Engine::Settings::Set("http.max_body_bytes", "1024");
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    struct Case {
        std::string url;
        const char* logged;  // the start of the error line
    } const cases[] = {
        {silent.Url(TimeServerModule::REQUEST_PATH), "Error get time server: Operation timed out"},
        {m_Server.Url("/trickle"), "Error get time server: Operation timed out"},
        {m_Server.Url("/huge"), "Error get time server: Body larger than 1024 bytes"},
    };
    for (const Case& c : cases) {
        Engine::Log::ClearRing();
        m_Module->SetServerURL(c.url);
        EXPECT_EQ(RequestOnce(), std::vector<bool>{false}) << c.url;
        // Only the start of the line is compared, because the rest of the error text is not fixed
        // here.
        bool found = false;
        for (const Engine::LogEntry& entry : Engine::Log::Ring())
            found = found || entry.message.rfind(c.logged, 0) == 0;
        EXPECT_TRUE(found) << c.logged;
        EXPECT_FALSE(m_Module->IsHaveTimeNow());
    }
}

TEST_F(TimeServerTest, RequestInFlightRefusesAnother) {
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    // Set before the request goes out, so the answer cannot arrive before the second request is
    // made.
    m_Hold = true;
    Calls first, second;
    m_Module->RequestTimeNow(first.Callback());
    ASSERT_TRUE(StepUntil(m_World, [&] { return m_Hits == 1; }));
    // A refused request gets no callback at all, not even false, so a caller must not wait for
    // one.
    m_Module->RequestTimeNow(second.Callback());
    m_Hold = false;
    ASSERT_TRUE(StepUntil(m_World, [&] { return !first.results.empty(); }));
    // Gives a late second callback or request a chance to show before the counts are checked.
    m_World.RunFrames(3);
    EXPECT_EQ(first.results, std::vector<bool>{true});
    EXPECT_TRUE(second.results.empty());
    EXPECT_EQ(m_Hits, 1);
}

TEST_F(TimeServerTest, PollStartsOneFrameLaterThenEveryIntervalFromEachStart) {
    m_Module->SetCheckType(TimeCheckType::AllOnline);
    Engine::World& world = m_World.GetWorld();
    world.Step(1);  // real time is 1 s from here on, so a request start is never at time 0
    Calls calls;
    // Starting the poll sends nothing yet; the first request waits for the next frame.
    m_Module->RequestTimeAuto(60, calls.Callback());
    EXPECT_EQ(m_Hits, 0);

    // The first request goes out in the next frame (t = 2 s) and is held for 5 s of real time.
    m_Hold = true;
    world.Step(1);
    ASSERT_TRUE(StepUntil(m_World, [&] { return m_Hits == 1; }));
    for (int second = 0; second < 5; ++second)
        world.Step(1);
    m_Hold = false;
    // These steps move the world clock as well. The check below makes sure that it is still far
    // from 62 s, where the next poll is due.
    ASSERT_TRUE(StepUntil(
        m_World, [&] { return calls.results.size() == 1; }, 1000));
    const double answered = world.GetClock().realtimeSinceStartup;
    ASSERT_LT(answered, 20.0);

    // The next one starts 60 s after the first one started (t = 62 s), not 60 s after it ended.
    auto stepTo = [&](double t) {
        while (world.GetClock().realtimeSinceStartup + 0.5 < t)
            world.Step(0.5);
    };
    stepTo(61.5);
    // Leaves a request that was wrongly sent early enough wall time to reach the server and be
    // counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(m_Hits, 1);
    stepTo(62.5);
    ASSERT_TRUE(StepUntil(m_World, [&] { return calls.results.size() == 2; }));
    EXPECT_EQ(m_Hits, 2);
    EXPECT_EQ(calls.results, (std::vector<bool>{true, true}));
}

TEST_F(TimeServerTest, OfflinePollCallsBackEveryInterval) {
    Engine::World& world = m_World.GetWorld();
    Calls calls;
    world.Step(1);
    m_Module->RequestTimeAuto(60, calls.Callback());
    // The clock starts at 1 s and 181 steps take it to 182 s, just far enough for the fourth
    // callback. No check type is set, and the module's default answers offline, so the server gets
    // no hit.
    for (int second = 0; second < 181; ++second)
        world.Step(1);
    EXPECT_EQ(calls.results, (std::vector<bool>{true, true, true, true}));  // at 2, 62, 122 and 182 s
    EXPECT_EQ(m_Hits, 0);
}

TEST_F(TimeServerTest, TasksEndWithTheHostAndWithTheModule) {
    m_Module->RequestTimeAuto(60, {});
    EXPECT_EQ(m_World.GetWorld().GetTasks().Count(), 1u);
    // The task must be gone as soon as the module is destroyed, without waiting for a frame. The
    // two frames afterwards would otherwise resume a poll whose module no longer exists.
    m_Module.reset();
    EXPECT_EQ(m_World.GetWorld().GetTasks().Count(), 0u);
    m_World.RunFrames(2);
}

TEST(TimeServerDefaults, EndpointComesFromTheSetting) {
    // This test has no fixture, so it clears the settings itself, before for a known start and
    // after for the tests that follow.
    Engine::Settings::Clear();
    // Without a setting only the path is checked, not the host. With one, the URL is taken whole
    // and unchanged.
    EXPECT_NE(TimeServerModule::DefaultRequestUrl().find("/helper/get_time_utc"), std::string::npos);
    Engine::Settings::Set("time_server.url", "http://127.0.0.1:9/helper/get_time_utc");
    EXPECT_EQ(TimeServerModule::DefaultRequestUrl(), "http://127.0.0.1:9/helper/get_time_utc");
    Engine::Settings::Clear();
}
