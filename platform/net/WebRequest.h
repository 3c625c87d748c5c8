#pragma once
// One HTTP GET carried out by the world's web client (WebClient.h) without ever blocking a frame.
//
//   Engine::Task Fetch(Engine::Component& self) {
//       Engine::WebResponse answer = co_await Engine::WebRequest::Get(self, "http://host/path");
//       if (answer.IsError()) Engine::Log::Error("Fetch failed: " + answer.error);
//   }
//
// The request belongs to a component: when that component is destroyed the transfer is cancelled.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Task.h"

namespace Engine {

class Component;

/// How a request ended.
enum class WebResult : std::uint8_t {
    InProgress,       // still running
    Success,          // an answer with a status below 400
    ConnectionError,  // no usable answer: connection, time-out, stall, body over the cap, bad address
    ProtocolError,    // an answer with an HTTP status of 400 or more
    Cancelled,        // aborted, or its owner (or the world) went away first
};

/// Limits of one request. Zero or less means "no limit" for the times and the stall check.
/// FromSettings() reads these settings (defaults in brackets):
///   "http.connect_timeout_s"   [10]       seconds allowed to connect
///   "http.timeout_s"           [30]       seconds allowed for the whole request
///   "http.stall_bytes_per_s"   [1]        a transfer slower than this many bytes per second ...
///   "http.stall_time_s"        [10]       ... for this many whole seconds is aborted
///   "http.max_body_bytes"      [1048576]  the longest body accepted; a longer one fails while it arrives
struct WebRequestOptions {
    double connectTimeoutSeconds = 10;
    double timeoutSeconds = 30;
    long stallBytesPerSecond = 1;
    long stallSeconds = 10;
    std::size_t maxBodyBytes = std::size_t{1} << 20;

    static WebRequestOptions FromSettings();
};

/// What a request produced: its outcome, the HTTP status, the error text and the body.
struct WebResponse {
    WebResult result = WebResult::InProgress;
    long responseCode = 0;  // HTTP status; 0 when no answer arrived
    std::string error;      // empty on success; the transport's message or "HTTP error <status>"
    std::string body;       // what arrived (possibly a partial body after a failure), at most the cap

    bool IsDone() const { return result != WebResult::InProgress; }
    bool IsSuccess() const { return result == WebResult::Success; }
    /// A network failure, an HTTP error status or a cancellation.
    bool IsError() const { return IsDone() && result != WebResult::Success; }
};

namespace detail {
struct WebTransfer;
}

/// A shared handle on one request. Copies name the same request. Awaiting it inside a task resumes the
/// task in the first frame in which the request has ended and yields a copy of the response.
class WebRequest {
public:
    WebRequest() = default;
    explicit WebRequest(std::shared_ptr<detail::WebTransfer> transfer) : m_Transfer(std::move(transfer)) {}

    /// Starts a GET of `url` on the web client of `owner`'s world. Cancelled when `owner` is destroyed.
    static WebRequest Get(Component& owner, std::string url,
                          const WebRequestOptions& options = WebRequestOptions::FromSettings());

    /// False for a default-made handle.
    bool IsValid() const { return m_Transfer != nullptr; }
    bool IsDone() const;
    /// The response so far (result InProgress while running). The handle must be valid.
    const WebResponse& Response() const;
    const std::string& Url() const;
    /// Ends the request now with result Cancelled; does nothing once it has ended.
    void Abort();

    bool await_ready() const { return !IsValid() || IsDone(); }
    void await_suspend(Task::Handle waiting) const;
    /// A default-made handle yields a Cancelled response.
    WebResponse await_resume() const;

private:
    std::shared_ptr<detail::WebTransfer> m_Transfer;
};

}  // namespace Engine
