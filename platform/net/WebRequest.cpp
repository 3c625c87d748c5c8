/*
 * Gives callers and tasks a handle on a transfer run by WebClient. Get passes the request to the
 * client of the owner's world, and the handle then reads the shared transfer state. A task that
 * awaits it is resumed through a predicate on that state, not by a call from the client.
 */
#include "platform/net/WebRequest.h"

#include "platform/core/Component.h"
#include "platform/core/Settings.h"
#include "platform/net/WebClient.h"

namespace Engine {

WebRequestOptions WebRequestOptions::FromSettings() {
    WebRequestOptions defaults;
    WebRequestOptions options;
    options.connectTimeoutSeconds =
        Settings::GetDouble("http.connect_timeout_s", defaults.connectTimeoutSeconds);
    options.timeoutSeconds = Settings::GetDouble("http.timeout_s", defaults.timeoutSeconds);
    options.stallBytesPerSecond =
        static_cast<long>(Settings::GetInt("http.stall_bytes_per_s", defaults.stallBytesPerSecond));
    options.stallSeconds = static_cast<long>(Settings::GetInt("http.stall_time_s", defaults.stallSeconds));
    const long long cap =
        Settings::GetInt("http.max_body_bytes", static_cast<long long>(defaults.maxBodyBytes));
    // Unlike the time limits, a cap of zero or less does not lift the limit: -1 gives the default
    // of 1048576 bytes.
    options.maxBodyBytes = cap > 0 ? static_cast<std::size_t>(cap) : defaults.maxBodyBytes;
    return options;
}

WebRequest WebRequest::Get(Component& owner, std::string url, const WebRequestOptions& options) {
    return owner.GetWorld().GetSystem<WebClient>().Get(owner, std::move(url), options);
}

bool WebRequest::IsDone() const {
    return m_Transfer && m_Transfer->response.IsDone();
}

const WebResponse& WebRequest::Response() const {
    return m_Transfer->response;
}

const std::string& WebRequest::Url() const {
    return m_Transfer->url;
}

// The client pointer is null once the transfer has ended, and a client that is destroyed ends its
// transfers first, so a handle may outlive it.
void WebRequest::Abort() {
    if (m_Transfer && m_Transfer->client)
        m_Transfer->client->Cancel(*m_Transfer);
}

void WebRequest::await_suspend(Task::Handle waiting) const {
    auto& promise = waiting.promise();
    promise.wait = TaskWait::Until;
    // The predicate holds its own share of the transfer, so the wait does not depend on this
    // handle staying alive.
    promise.predicate = [transfer = m_Transfer] { return transfer->response.IsDone(); };
    promise.suspendedFrame = detail::CurrentFrame();
}

WebResponse WebRequest::await_resume() const {
    // Reached without suspending, because await_ready is true for a handle that has no transfer.
    if (!m_Transfer) {
        WebResponse none;
        none.result = WebResult::Cancelled;
        none.error = "No request";
        return none;
    }
    return m_Transfer->response;
}

}  // namespace Engine
