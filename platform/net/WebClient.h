#pragma once
// The world's HTTP client: libcurl's multi interface natively, the browser's fetch in the page (the
// same limits either way), moved on once per frame in the input phase, so that a task awaiting a
// WebRequest resumes in the same frame in which its transfer ends. Reach it with
// world.GetSystem<Engine::WebClient>() (WebRequest::Get does). The transports' headers stay out of here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/net/WebRequest.h"

namespace Engine {

class WebClient;

namespace detail {
/// The state of one request, shared by the client (while it runs) and every WebRequest handle.
struct WebTransfer {
    std::string url;
    WebRequestOptions options;
    WebResponse response;
    Ref<Component> owner;
    WebClient* client = nullptr;  // none once the transfer has ended
    void* easy = nullptr;         // the transport's handle while running (curl easy handle, browser fetch)
    bool bodyOverCap = false;
    std::array<char, 256> errorText{};  // the transport's error text (curl's CURL_ERROR_SIZE buffer)
    // The browser transport keeps its own clocks (curl has its own): milliseconds on the page's clock.
    double startedAt = 0;
    double stallWindowStart = 0;
    std::uint64_t stallWindowBytes = 0;
    bool transportDone = false;  // the fetch has ended; the next Pump finishes the request
};
}  // namespace detail

class WebClient final : public WorldSystem {
public:
    explicit WebClient(World& world);
    /// Cancels every transfer still running.
    ~WebClient() override;
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    /// Starts a GET of `url` for `owner`. A request that cannot even start ends at once as an error.
    WebRequest Get(Component& owner, std::string url, const WebRequestOptions& options);
    /// Moves every transfer on without waiting, ends those that finished and cancels those whose owner
    /// is gone. Costs next to nothing when no request is running.
    void Pump();
    /// Ends `transfer` now as Cancelled (a no-op when it has ended already).
    void Cancel(detail::WebTransfer& transfer);
    /// Requests still running.
    std::size_t ActiveCount() const { return m_Active.size(); }

    void OnInput() override { Pump(); }

private:
    void Finish(detail::WebTransfer& transfer, WebResult result, std::string error);
    void CollectFinished();

    [[maybe_unused]] void* m_Multi = nullptr;  // CURLM* (the curl transport only)
    std::vector<std::shared_ptr<detail::WebTransfer>> m_Active;
};

}  // namespace Engine
