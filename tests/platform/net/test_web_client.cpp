/*
 * Drives the engine's HTTP client against servers on the local machine and checks what a caller
 * gets back: outcome, status code, body and error text. The tests start a request through
 * `WebRequest::Get` with an owner component, then step the headless host's frames, since a request
 * completes between frames and not inside the call that starts it. Limits are read from the shared
 * options when a request starts, so a test changes them first. Routes are registered before the
 * local server starts. The closing test needs no host and checks how the limits are read from the
 * global settings.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/net/WebClient.h"
#include "tests/support/LoopbackServer.h"

using Engine::WebRequest;
using Engine::WebRequestOptions;
using Engine::WebResponse;
using Engine::WebResult;
using TestNet::LoopbackServer;
using TestNet::Owner;
using TestNet::StepUntil;

namespace {

class WebClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Log::SetConsoleEnabled(false);
        m_Owner = &Engine::CreateObject("Owner").AddComponent<Owner>();
        // Short limits so that the hanging servers below end quickly.
        m_Options.connectTimeoutSeconds = 2;
        m_Options.timeoutSeconds = 5;
        // A floor of zero bytes per second cannot be undercut, so the stall check stays out of the
        // way until a test raises this value.
        m_Options.stallBytesPerSecond = 0;
        m_Options.maxBodyBytes = 1024;
    }

    // Uses `m_Options` as they stand at the call, so overrides must come before it. The wait is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value;
    // after a failed wait the caller still gets the response as it is then.
    WebResponse Fetch(const std::string& url) {
        WebRequest request = WebRequest::Get(*m_Owner, url, m_Options);
        EXPECT_TRUE(StepUntil(m_Host, [&] { return request.IsDone(); }));
        return request.Response();
    }

    Engine::WebClient& Client() { return m_Host.GetWorld().GetSystem<Engine::WebClient>(); }

    // Members are destroyed in reverse order: the server goes first and the host, with its world,
    // last.
    Engine::HeadlessHost m_Host;
    // Not owned: it belongs to the game object made in `SetUp` and must not be used once that
    // object is destroyed.
    Owner* m_Owner = nullptr;
    WebRequestOptions m_Options;
    LoopbackServer m_Server;
};

}  // namespace

TEST_F(WebClientTest, AnswersCarryStatusBodyAndOutcome) {
    m_Server.Http().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("1700000000", "text/plain");
    });
    m_Server.Http().Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    m_Server.Http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such page", "text/plain");
    });
    m_Server.Http().Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    // The client follows the redirect, so the caller sees the 200 and the body of `/ok`, not the
    // 3xx answer.
    m_Server.Http().Get("/moved",
                        [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    m_Server.Start();

    // A status such as 404 or 500 is a `ProtocolError`, yet its body is still delivered:
    // `/missing` gives "no such page" together with "HTTP error 404". An empty 200 answer counts
    // as a success.
    struct Case {
        const char* path;
        WebResult result;
        long status;
        const char* body;
        const char* error;
    } const cases[] = {
        {"/ok", WebResult::Success, 200, "1700000000", ""},
        {"/empty", WebResult::Success, 200, "", ""},
        {"/missing", WebResult::ProtocolError, 404, "no such page", "HTTP error 404"},
        {"/broken", WebResult::ProtocolError, 500, "", "HTTP error 500"},
        {"/moved", WebResult::Success, 200, "1700000000", ""},
    };
    for (const Case& c : cases) {
        const WebResponse response = Fetch(m_Server.Url(c.path));
        EXPECT_EQ(response.result, c.result) << c.path;
        EXPECT_EQ(response.responseCode, c.status) << c.path;
        EXPECT_EQ(response.body, c.body) << c.path;
        EXPECT_EQ(response.error, c.error) << c.path;
        EXPECT_EQ(response.IsError(), c.result != WebResult::Success) << c.path;
    }
    EXPECT_EQ(Client().ActiveCount(), 0u);
}

TEST_F(WebClientTest, BodyOverTheCapFailsWhileItArrives) {
    // Declared length over the cap, and a chunked body with no declared length that keeps coming.
    m_Server.Http().Get("/large", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(4096, 'x'), "text/plain");
    });
    m_Server.Http().Get("/endless", [](const httplib::Request&, httplib::Response& res) {
        // The provider never signals an end, so only the client can stop this body. Two chunks
        // make 1024 bytes, exactly the cap; the third one goes over it.
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            const std::string chunk(512, 'y');
            return sink.write(chunk.data(), chunk.size());
        });
    });
    // The cap is inclusive: 1024 bytes pass, and one more would not.
    m_Server.Http().Get("/exact", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(1024, 'z'), "text/plain");
    });
    m_Server.Start();

    for (const char* path : {"/large", "/endless"}) {
        const WebResponse response = Fetch(m_Server.Url(path));
        // Going over the cap is reported as a `ConnectionError`, although the server itself
        // answered normally.
        EXPECT_EQ(response.result, WebResult::ConnectionError) << path;
        EXPECT_EQ(response.error, "Body larger than 1024 bytes") << path;
        EXPECT_LE(response.body.size(), 1024u) << path;
    }
    const WebResponse exact = Fetch(m_Server.Url("/exact"));
    EXPECT_EQ(exact.result, WebResult::Success);
    EXPECT_EQ(exact.body.size(), 1024u);
}

TEST_F(WebClientTest, ServerThatNeverAnswersEndsAtTheTimeOut) {
    TestNet::SilentServer silent;
    m_Options.timeoutSeconds = 0.3;
    const WebResponse response = Fetch(silent.Url("/helper/get_time_utc"));
    EXPECT_EQ(response.result, WebResult::ConnectionError);
    // Zero means that no status was received at all, which tells this case from an HTTP error.
    EXPECT_EQ(response.responseCode, 0);
    EXPECT_NE(response.error.find("timed out"), std::string::npos) << response.error;
}

TEST_F(WebClientTest, SlowTrickleIsAbortedAsAStall) {
    m_Server.Http().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
        // One byte per 50 ms is at most 20 bytes a second, far below the floor of 1000. After
        // about one second some 20 bytes have arrived; 100 bytes would need five seconds, so the
        // size check below also shows that the abort came early.
        res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return sink.write("1", 1);
        });
    });
    m_Server.Start();
    m_Options.timeoutSeconds = 0;  // no overall limit: only the stall check may end it
    m_Options.stallBytesPerSecond = 1000;
    m_Options.stallSeconds = 1;
    const WebResponse response = Fetch(m_Server.Url("/trickle"));
    EXPECT_EQ(response.result, WebResult::ConnectionError);
    EXPECT_FALSE(response.error.empty());
    EXPECT_LT(response.body.size(), 100u);
}

// A closed port, a scheme other than HTTP and text that is no address all end as a
// `ConnectionError` with a message. The empty body also shows that nothing of the local file
// reached the caller.
TEST_F(WebClientTest, UnreachableAndForbiddenAddressesFail) {
    for (const std::string& url :
         {TestNet::ClosedUrl("/json/"), std::string("file:///etc/hostname"), std::string("not a url")}) {
        const WebResponse response = Fetch(url);
        EXPECT_EQ(response.result, WebResult::ConnectionError) << url;
        EXPECT_FALSE(response.error.empty()) << url;
        EXPECT_TRUE(response.body.empty()) << url;
    }
}

TEST_F(WebClientTest, DestroyingTheOwnerCancelsItsRequest) {
    TestNet::SilentServer silent;
    WebRequest request = WebRequest::Get(*m_Owner, silent.Url("/"), m_Options);
    m_Host.Frame();
    EXPECT_FALSE(request.IsDone());
    EXPECT_EQ(Client().ActiveCount(), 1u);
    Engine::Destroy(m_Owner->GetGameObject());
    m_Host.Frame();  // the destroy takes effect at the end of this frame
    m_Host.Frame();  // the next pump sees the owner gone
    // The handle stays readable after its owner is gone.
    EXPECT_EQ(request.Response().result, WebResult::Cancelled);
    EXPECT_EQ(Client().ActiveCount(), 0u);
}

TEST_F(WebClientTest, AbortEndsARequestAtOnce) {
    TestNet::SilentServer silent;
    WebRequest request = WebRequest::Get(*m_Owner, silent.Url("/"), m_Options);
    // Copies of a handle refer to the same request, so an abort through one is seen through the
    // other. No frame is stepped before the checks: cancelling does not wait for the next update.
    WebRequest copy = request;
    copy.Abort();
    EXPECT_EQ(request.Response().result, WebResult::Cancelled);
    EXPECT_EQ(Client().ActiveCount(), 0u);
    request.Abort();  // a second abort does nothing
    EXPECT_EQ(request.Response().result, WebResult::Cancelled);
}

namespace {
// Awaits one request in a task, as the services do.
class Fetcher : public Engine::Component {
public:
    // The address is taken by value because the coroutine goes on after the caller's string is
    // gone. The component passes itself as owner, which ties the request to its life.
    Engine::Task Run(std::string url) {
        startFrame = Engine::Time::FrameCount();
        response = co_await WebRequest::Get(*this, std::move(url));
        endFrame = Engine::Time::FrameCount();
        // Set last, so whoever sees it true can also rely on `response` and `endFrame`.
        finished = true;
    }
    WebResponse response;
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    bool finished = false;
};
}  // namespace

TEST_F(WebClientTest, TaskAwaitsTheResponseAcrossFrames) {
    m_Server.Http().Get("/json/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{\"countryCode\":\"DE\"}", "application/json");
    });
    m_Server.Start();
    auto& fetcher = Engine::CreateObject("Fetcher").AddComponent<Fetcher>();
    fetcher.StartTask(fetcher.Run(m_Server.Url("/json/")));
    EXPECT_FALSE(fetcher.finished);  // the request never completes inside the call that starts it
    ASSERT_TRUE(StepUntil(m_Host, [&] { return fetcher.finished; }));
    EXPECT_GT(fetcher.endFrame, fetcher.startFrame);
    EXPECT_EQ(fetcher.response.result, WebResult::Success);
    EXPECT_EQ(fetcher.response.body, "{\"countryCode\":\"DE\"}");
}

TEST(WebRequestOptions, LimitsComeFromSettings) {
    // Settings are global, so leftovers of an earlier test would hide the defaults; the last line
    // clears them again for the next one.
    Engine::Settings::Clear();
    const WebRequestOptions shipped = WebRequestOptions::FromSettings();
    EXPECT_EQ(shipped.connectTimeoutSeconds, 10);
    EXPECT_EQ(shipped.timeoutSeconds, 30);
    EXPECT_EQ(shipped.maxBodyBytes, 1048576u);
    EXPECT_GT(shipped.stallSeconds, 0);
    // Values are stored as text, and the time limits keep fractions: "0.5" gives half a second.
    Engine::Settings::Set("http.connect_timeout_s", "0.5");
    Engine::Settings::Set("http.timeout_s", "2");
    Engine::Settings::Set("http.max_body_bytes", "64");
    Engine::Settings::Set("http.stall_time_s", "3");
    const WebRequestOptions set = WebRequestOptions::FromSettings();
    EXPECT_EQ(set.connectTimeoutSeconds, 0.5);
    EXPECT_EQ(set.timeoutSeconds, 2);
    EXPECT_EQ(set.maxBodyBytes, 64u);
    EXPECT_EQ(set.stallSeconds, 3);
    Engine::Settings::Clear();
}
