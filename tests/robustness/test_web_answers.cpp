// The time-server and IP-lookup requests against a peer that trickles, hangs, sends an endless body or
// answers garbage: every request ends (within a bound of frames well past its time-out), reports a
// failure, and never holds more than the body cap.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "persistence/JsonSerializerModule.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/net/WebRequest.h"
#include "services/location/UserLocationIP.h"
#include "services/time/TimeServerModule.h"
#include "tests/robustness/HostilePeer.h"

namespace {

// Sends requests to a local hostile peer and drives them by stepping a headless host until each
// has ended. SetUp puts short limits into the global settings before a request is made, and the
// owner component lives in the host's world. One test goes through the time and location services
// and sees only their success flag and state; the other uses the web client directly to inspect
// the result and the body size.
class Owner : public Engine::Component {};

// The frame bound follows from this: 2 * 1000 * 4 + 4000 = 12000 frames, each with a sleep of at
// least 1 ms, so at least 12 s against a time-out of 2 s.
constexpr double kTimeoutSeconds = 2;
constexpr std::size_t kBodyCap = 64 * 1024;

// Frames (a millisecond apart) after which a request counts as never ending: far past its time-out.
constexpr int kFrameBound = static_cast<int>(kTimeoutSeconds * 1000 * 4) + 4000;

class WebAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        Engine::Settings::Set("http.timeout_s", std::to_string(kTimeoutSeconds));
        Engine::Settings::Set("http.connect_timeout_s", "1");
        Engine::Settings::Set("http.stall_bytes_per_s", "100");
        Engine::Settings::Set("http.stall_time_s", "1");
        Engine::Settings::Set("http.max_body_bytes", std::to_string(kBodyCap));
        host.LoadScene([&] { owner = &host.GetWorld().CreateObject("Owner").AddComponent<Owner>(); });
    }
    // Clearing also drops the "ip_lookup.url" that a test body sets, so no later test inherits a
    // peer address.
    void TearDown() override {
        Engine::Settings::Clear();
        Engine::Log::SetConsoleEnabled(true);
    }

    // Real time must pass for time-outs to fire, hence the sleep after each frame. `done` is asked
    // before each frame and once more at the end, so a request that finishes in the last frame
    // still counts.
    bool StepUntil(const std::function<bool()>& done) {
        for (int frame = 0; frame < kFrameBound && !done(); ++frame) {
            host.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Declared before the host, so it is destroyed after it and the peer is still there while the
    // host shuts down.
    Robustness::HostilePeer peer;
    Engine::HeadlessHost host;
    Owner* owner = nullptr;
    Qarn::JsonSerializerModule json;
};

struct Case {
    const char* path;
    bool timeServer;
};

// Every hostile answer, to both services; all run at once, as the game's own requests would.
const Case kCases[] = {
    {"/trickle", true},
    {"/drip", true},
    {"/hang", true},
    {"/endless", true},
    {"/garbage", true},
    {"/body/12%20apples", true},
    {"/body/99999999999999999999999", true},
    {"/body/-99999999999999", true},
    {"/trickle", false},
    {"/drip", false},
    {"/hang", false},
    {"/endless", false},
    {"/garbage", false},
    {"/body/%7B%22countryCode%22%3A7", false},
    {"/body/%5B1%2C2%5D", false},
};

TEST_F(WebAnswers, EveryHostileAnswerEndsAsAFailureWithinItsLimits) {
    // One request with its module and outcome. `result` stays empty until the callback runs. The
    // callback keeps a raw pointer to this object, so each one is allocated on its own and stays
    // put when the vector grows or its unique_ptr is moved.
    struct Running {
        const Case* which;
        std::unique_ptr<Qarn::TimeServerModule> time;
        std::unique_ptr<Qarn::UserLocationIP> location;
        std::optional<bool> result;
        std::chrono::steady_clock::time_point started;
        double seconds = 0;
    };
    std::vector<std::unique_ptr<Running>> running;
    for (const Case& c : kCases) {
        auto run = std::make_unique<Running>();
        run->which = &c;
        run->started = std::chrono::steady_clock::now();
        Running* self = run.get();
        auto done = [self](bool ok) {
            self->result = ok;
            self->seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - self->started).count();
        };
        if (c.timeServer) {
            run->time = std::make_unique<Qarn::TimeServerModule>(*owner, json);
            run->time->SetCheckType(Qarn::TimeCheckType::AllOnline);
            run->time->SetServerURL(peer.Url(c.path));
            run->time->RequestTimeNow(done);
        } else {
            // One setting serves all the lookups, so it is rewritten for each one just before its
            // module is built and asked.
            Engine::Settings::Set("ip_lookup.url", peer.Url(c.path));
            run->location = std::make_unique<Qarn::UserLocationIP>(*owner, json);
            run->location->RequestInfo(done);
        }
        running.push_back(std::move(run));
    }
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& run : running)
            if (!run->result)
                return false;
        return true;
    })) << "a request did not end";
    for (const auto& run : running) {
        SCOPED_TRACE(std::string(run->which->timeServer ? "time server " : "IP lookup ") + run->which->path);
        // An empty optional does not equal false, so this holds only for a request that answered,
        // and answered with failure.
        EXPECT_EQ(run->result, false);
        if (run->time) {
            EXPECT_FALSE(run->time->IsHaveTimeNow());
        } else {
            EXPECT_FALSE(run->location->IsHasInfo());
        }
        std::printf("web answers: %s %s ended after %.2f s as a failure\n",
                    run->which->timeServer ? "time server" : "IP lookup", run->which->path, run->seconds);
    }
}

// The bodies the web client holds: an endless or dripping answer never grows past the cap.
TEST_F(WebAnswers, NoAnswerHoldsMoreThanTheBodyCap) {
    std::vector<Engine::WebRequest> requests;
    for (const char* path : {"/trickle", "/drip", "/endless", "/hang", "/garbage"})
        requests.push_back(Engine::WebRequest::Get(*owner, peer.Url(path)));
    ASSERT_TRUE(StepUntil([&] {
        for (const auto& request : requests)
            if (!request.IsDone())
                return false;
        return true;
    }));
    for (const auto& request : requests) {
        SCOPED_TRACE(request.Url());
        EXPECT_EQ(request.Response().result, Engine::WebResult::ConnectionError);
        // A body of exactly 65536 bytes still passes.
        EXPECT_LE(request.Response().body.size(), kBodyCap);
    }
}

}  // namespace
