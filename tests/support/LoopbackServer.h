#pragma once
// Test servers on 127.0.0.1 at a free port: a real HTTP server (cpp-httplib) on its own thread, and a
// socket that takes connections and never answers. Shared by the test programs that make web requests.

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/headless/HeadlessHost.h"
#include "platform/net/WebRequest.h"

namespace TestNet {

/// Register handlers on Http() first, then Start(). Stops and joins when it goes.
class LoopbackServer {
public:
    httplib::Server& Http() { return m_Server; }
    void Start() {
        // One request per connection, so that stopping never waits for an idle keep-alive client.
        m_Server.set_keep_alive_max_count(1);
        m_Port = m_Server.bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        while (!m_Server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(m_Port) + std::string(path);
    }
    ~LoopbackServer() {
        m_Server.stop();
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    httplib::Server m_Server;
    std::thread m_Thread;
    int m_Port = 0;
};

/// Listens but never accepts: the kernel completes the connection and nothing ever answers.
class SilentServer {
public:
    SilentServer() {
        m_Socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_Socket, 16);
        socklen_t length = sizeof address;
        ::getsockname(m_Socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(m_Socket); }
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(m_Port) + std::string(path);
    }

private:
    int m_Socket = -1;
    int m_Port = 0;
};

/// A port on which nothing listens (bound, then closed at once).
inline std::string ClosedUrl(std::string_view path) {
    std::string url;
    {
        SilentServer probe;
        url = probe.Url(path);
    }
    return url;
}

/// Steps frames (pausing a millisecond between them, since the network runs on wall time) until
/// `done` holds or `maxFrames` ran. Returns whether `done` held.
inline bool StepUntil(Engine::HeadlessHost& host, const std::function<bool()>& done, int maxFrames = 10000) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done())
            return true;
        host.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

/// A bare component to own requests and tasks in tests.
class Owner : public Engine::Component {};

}  // namespace TestNet
