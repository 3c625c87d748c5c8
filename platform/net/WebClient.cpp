/*
 * Runs HTTP GETs on one curl multi handle without waiting for the network. Get sets up a transfer
 * and adds it to m_Active; Pump cancels requests whose owner is gone, lets curl move the others on
 * and has CollectFinished turn curl's results into responses. Failed starts, completed transfers
 * and cancellations all end in Finish, which releases the curl handle and drops the entry. Until
 * then the shared pointer in m_Active keeps the transfer alive, which matters because curl holds
 * raw pointers into it.
 */
#include "platform/net/WebClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/core/AppIdentity.h"
#include "platform/core/Component.h"

namespace Engine {

namespace {

// curl's global set-up has to come before its other calls, and call_once keeps it to one run
// however many clients are made.
void EnsureCurlInitialised() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Rounds up so that a tiny limit does not turn into 0: 0.0004 s becomes 1 ms. The negated
// comparison sends NaN to 0 as well.
long ToMilliseconds(double seconds) {
    if (!(seconds > 0))
        return 0;  // curl: 0 means no limit
    return static_cast<long>(std::ceil(seconds * 1000.0));
}

// Refuses the rest of the body once it would pass the cap, which makes curl fail the transfer at once
// instead of buffering whatever the server keeps sending.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<detail::WebTransfer*>(user);
    const std::size_t length = size * count;
    // With a cap of 1000 and 900 bytes stored, a chunk of 100 still fits and one of 101 is refused
    // whole.
    if (transfer.response.body.size() + length > transfer.options.maxBodyBytes) {
        // curl will report just a general write error, so this flag tells CollectFinished the real
        // cause.
        transfer.bodyOverCap = true;
        return 0;
    }
    transfer.response.body.append(data, length);
    return length;
}

std::string OverCapMessage(std::size_t cap) {
    return "Body larger than " + std::to_string(cap) + " bytes";
}

}  // namespace

WebClient::WebClient(World& /*world*/) {
    EnsureCurlInitialised();
    m_Multi = curl_multi_init();
}

WebClient::~WebClient() {
    // Cancel takes the entry out of m_Active through Finish, which ends the loop. The easy handles
    // must leave the multi handle before it is cleaned up.
    while (!m_Active.empty())
        Cancel(*m_Active.front());
    if (m_Multi)
        curl_multi_cleanup(static_cast<CURLM*>(m_Multi));
}

WebRequest WebClient::Get(Component& owner, std::string url, const WebRequestOptions& options) {
    auto transfer = std::make_shared<detail::WebTransfer>();
    transfer->url = std::move(url);
    transfer->options = options;
    transfer->owner = Ref<Component>(&owner);
    transfer->client = this;
    // Entered before anything can fail, so that Finish has one path for all endings. The local
    // pointer keeps the transfer alive for the handle returned after a failure.
    m_Active.push_back(transfer);

    CURL* easy = m_Multi ? curl_easy_init() : nullptr;
    if (!easy) {
        Finish(*transfer, WebResult::ConnectionError, "Cannot create a web request");
        return WebRequest(transfer);
    }
    transfer->easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, transfer->url.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    // Keeps curl from using signals for its time-outs, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Only web addresses: a text that names file:// or another scheme must not reach other protocols.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 8L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, AppIdentity::Current().userAgent.c_str());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ToMilliseconds(options.connectTimeoutSeconds));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, ToMilliseconds(options.timeoutSeconds));
    // curl needs both values for its stall check, so one of them at zero or less switches it off.
    if (options.stallBytesPerSecond > 0 && options.stallSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, options.stallBytesPerSecond);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, options.stallSeconds);
    }
    // A declared length over the cap fails before any of the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText.data());
    // Lets CollectFinished get from an easy handle back to its transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());

    if (curl_multi_add_handle(static_cast<CURLM*>(m_Multi), easy) != CURLM_OK) {
        Finish(*transfer, WebResult::ConnectionError, "Cannot start a web request");
    }
    return WebRequest(transfer);
}

void WebClient::Pump() {
    if (m_Active.empty())
        return;
    // Owners that went away take their requests with them.
    for (std::size_t i = 0; i < m_Active.size();) {
        // Cancel erases entry i and the next one slides into its place, so the index moves on only
        // when nothing was removed.
        if (!m_Active[i]->owner) {
            Cancel(*m_Active[i]);
        } else {
            ++i;
        }
    }
    if (m_Active.empty())
        return;
    int running = 0;
    curl_multi_perform(static_cast<CURLM*>(m_Multi), &running);
    CollectFinished();
}

void WebClient::CollectFinished() {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(m_Multi), &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // Copied out now, because the message is no longer valid once Finish removes the handle.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        detail::WebTransfer* transfer = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        if (!transfer)
            continue;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        transfer->response.responseCode = status;

        // Has to come before the general error case: a refused body also arrives with a failing
        // code, and would be reported with curl's own text.
        if (transfer->bodyOverCap || code == CURLE_FILESIZE_EXCEEDED) {
            Finish(*transfer, WebResult::ConnectionError, OverCapMessage(transfer->options.maxBodyBytes));
        } else if (code != CURLE_OK) {
            std::string error = transfer->errorText.data();
            if (error.empty())
                error = curl_easy_strerror(code);
            Finish(*transfer, WebResult::ConnectionError, std::move(error));
        } else if (status >= 400) {
            // The transfer itself worked here, so the body of an error page stays in the response.
            Finish(*transfer, WebResult::ProtocolError, "HTTP error " + std::to_string(status));
        } else {
            Finish(*transfer, WebResult::Success, {});
        }
    }
}

void WebClient::Cancel(detail::WebTransfer& transfer) {
    // Finish clears `client`, so a second Cancel ends here.
    if (transfer.client != this)
        return;
    Finish(transfer, WebResult::Cancelled, "Request cancelled");
}

void WebClient::Finish(detail::WebTransfer& transfer, WebResult result, std::string error) {
    if (transfer.easy) {
        CURL* easy = static_cast<CURL*>(transfer.easy);
        // curl wants an easy handle taken out of the multi handle before it is cleaned up.
        curl_multi_remove_handle(static_cast<CURLM*>(m_Multi), easy);
        curl_easy_cleanup(easy);
        transfer.easy = nullptr;
    }
    transfer.response.result = result;
    transfer.response.error = std::move(error);
    transfer.client = nullptr;
    // Last: this may drop the final reference to `transfer`.
    auto it =
        std::find_if(m_Active.begin(), m_Active.end(),
                     [&](const std::shared_ptr<detail::WebTransfer>& t) { return t.get() == &transfer; });
    if (it != m_Active.end())
        m_Active.erase(it);
}

}  // namespace Engine
