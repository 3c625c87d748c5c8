#pragma once
// A raw-socket HTTP peer on 127.0.0.1 that misbehaves on purpose, chosen by the request's path:
//
//   /trickle   a 200 answer with no length whose body arrives at 20 bytes a second, for ever
//   /drip      the same at 400 bytes a second: fast enough for a stall check, never done
//   /hang      reads the request and never answers
//   /endless   a 200 answer with no length whose body never ends, as fast as the socket takes it
//   /garbage   bytes that are not HTTP, then closes
//   /body/<b>  a well-formed 200 answer whose body is <b> (percent escapes undone)
//
// Every connection has its own thread; the destructor stops and joins them all.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Robustness {

class HostilePeer {
public:
    HostilePeer() {
        m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_Listen, 64);
        socklen_t length = sizeof address;
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Acceptor = std::thread([this] { Accept(); });
    }
    ~HostilePeer() {
        m_Stop = true;
        m_Acceptor.join();
        std::lock_guard lock(m_Mutex);
        for (auto& thread : m_Connections)
            thread.join();
        ::close(m_Listen);
    }
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }

private:
    bool Stopping() const { return m_Stop.load(); }

    void Accept() {
        while (!Stopping()) {
            pollfd wait{m_Listen, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            int client = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::lock_guard lock(m_Mutex);
            m_Connections.emplace_back([this, client] {
                Serve(client);
                ::close(client);
            });
        }
    }

    // Sends all of `data`; false once the client is gone or the peer stops.
    bool Send(int client, std::string_view data) {
        while (!data.empty() && !Stopping()) {
            pollfd wait{client, POLLOUT, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            ssize_t sent = ::send(client, data.data(), data.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data.remove_prefix(static_cast<std::size_t>(sent));
        }
        return data.empty();
    }

    void Idle(int milliseconds) {
        for (int waited = 0; waited < milliseconds && !Stopping(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    static std::string Unescape(std::string_view text) {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size()) {
                out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    void Serve(int client) {
        std::string request;
        char buffer[1024];
        while (request.find("\r\n\r\n") == std::string::npos && !Stopping()) {
            pollfd wait{client, POLLIN, 0};
            if (::poll(&wait, 1, 20) <= 0)
                continue;
            ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t start = request.find(' ') + 1;
        const std::string path = request.substr(start, request.find(' ', start) - start);
        const std::string_view kOk = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        if (path == "/trickle" || path == "/drip") {
            if (!Send(client, std::string(kOk) + "\r\n"))
                return;
            const std::string piece(path == "/drip" ? 40 : 2, '1');
            while (!Stopping() && Send(client, piece))
                Idle(100);
        } else if (path == "/hang") {
            while (!Stopping())
                Idle(50);
        } else if (path == "/endless") {
            if (!Send(client, std::string(kOk) + "\r\n"))
                return;
            const std::string chunk(16384, '7');
            while (!Stopping() && Send(client, chunk)) {
            }
        } else if (path == "/garbage") {
            static constexpr char kGarbage[] =
                "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 not http at all\r\n\r\n";
            Send(client, std::string_view(kGarbage, sizeof kGarbage - 1));
        } else if (path.rfind("/body/", 0) == 0) {
            const std::string body = Unescape(path.substr(6));
            Send(client,
                 std::string(kOk) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
        }
    }

    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Acceptor;
    std::mutex m_Mutex;
    std::vector<std::thread> m_Connections;
};

}  // namespace Robustness
