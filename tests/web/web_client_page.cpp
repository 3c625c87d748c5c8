// The page's WebClient in a real browser: every request named by the query string (?u=URL&u=URL...)
// runs at once with short limits, the world stepping on animation frames, and each outcome is put in
// Module.webClientResults as {url, result, status, error, bodyBytes, seconds, stillFetching}.
// tests/web/web_client_test.py serves this page and the addresses and reads the results.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/net/WebClient.h"
#include "platform/net/WebRequest.h"

namespace {

// Adds nothing to Component; it exists so main has a component to pass as the owner
// WebRequest::Get takes.
class Owner : public Engine::Component {};

struct Pending {
    std::string url;
    Engine::WebRequest request;
    double startedAt = 0;
    // Set once the outcome is pushed, so later frames skip this entry and each request yields one
    // result.
    bool reported = false;
};

// The frame callback is a plain function pointer, so it reaches main's host and list through
// these; both must be set before the loop is registered.
Engine::HeadlessHost* g_Host = nullptr;
std::vector<Pending>* g_Pending = nullptr;

const char* ResultName(Engine::WebResult result) {
    switch (result) {
        case Engine::WebResult::Success:
            return "Success";
        case Engine::WebResult::ConnectionError:
            return "ConnectionError";
        case Engine::WebResult::ProtocolError:
            return "ProtocolError";
        case Engine::WebResult::Cancelled:
            return "Cancelled";
        default:
            return "InProgress";
    }
}

// Polls each unreported request once per animation frame. `now` is the frame's timestamp in
// milliseconds, on the same clock as emscripten_get_now, so a request started at 500 and seen done
// at 2000 reports 1.5 seconds.
int OnFrame(double now, void*) {
    g_Host->Frame();
    bool running = false;
    for (Pending& pending : *g_Pending) {
        if (pending.reported)
            continue;
        if (!pending.request.IsDone()) {
            running = true;
            continue;
        }
        pending.reported = true;
        const Engine::WebResponse& response = pending.request.Response();
        // UTF8ToString copies the strings into JavaScript during this call, so the pointers need
        // not outlive it.
        EM_ASM(
            {
                Module['webClientResults'].push({
                    url : UTF8ToString($0),
                    result : UTF8ToString($1),
                    status : $2,
                    error : UTF8ToString($3),
                    bodyBytes : $4,
                    seconds : $5,
                    stillFetching : Module['stillFetching'](UTF8ToString($0))
                });
            },
            pending.url.c_str(), ResultName(response.result), static_cast<int>(response.responseCode),
            response.error.c_str(), static_cast<int>(response.body.size()),
            (now - pending.startedAt) / 1000.0);
    }
    // With no requests at all, the first frame already gets here and leaves the results empty.
    // Returning EM_FALSE ends the loop, so the flag is set once, after the last push.
    if (!running)
        EM_ASM({ Module['webClientDone'] = true; });
    return running ? EM_TRUE : EM_FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    // Static because frames keep running after main returns, when ordinary locals would be gone.
    static Engine::HeadlessHost host;
    static std::vector<Pending> pending;
    g_Host = &host;
    g_Pending = &pending;
    EM_ASM({ Module['webClientResults'] = []; });
    auto& owner = Engine::CreateObject("Requests").AddComponent<Owner>();
    Engine::WebRequestOptions options;
    options.connectTimeoutSeconds = 1;
    options.timeoutSeconds = 3;
    options.stallBytesPerSecond = 0;
    options.maxBodyBytes = 1024;
    // Arguments come as flag and value pairs: with argc 5, i takes 1 and 3. A trailing flag
    // without a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) != "--u")
            continue;
        pending.push_back(
            {argv[i + 1], Engine::WebRequest::Get(owner, argv[i + 1], options), emscripten_get_now()});
    }
    emscripten_request_animation_frame_loop(&OnFrame, nullptr);
    return 0;
}
