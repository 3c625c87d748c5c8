// The page's WebClient: the browser's fetch (emscripten_fetch over XMLHttpRequest) with the limits the
// curl client keeps natively. The browser calls back between frames; the callbacks only note what
// happened, and Pump ends the requests in the input phase, as natively. XMLHttpRequest has one overall
// time-out; the connect time-out (no answer yet) and the stall limit are checked by Pump. A request the
// browser refuses (another origin without CORS, no network) fails at once as a connection error.
#include "platform/net/WebClient.h"

#include <emscripten/emscripten.h>
#include <emscripten/fetch.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Component.h"

namespace Engine {

namespace {

constexpr unsigned short kHeadersReceived = 2;  // XMLHttpRequest readyState

// emscripten_fetch_close frees the fetch but, in this emscripten (3.1.6), leaves its XMLHttpRequest running:
// when the answer comes, the request's handlers write it into the freed memory and call back with it.
// Ending a transfer early therefore aborts the browser's request first, its handlers taken off.
EM_JS(void, AbortBrowserRequest, (unsigned int fetchId), {
    var request = Fetch.xhrs[fetchId - 1];  // ids count from 1
    if (!request)
        return;
    request.onload = request.onerror = request.ontimeout = request.onprogress = null;
    request.onreadystatechange = null;
    request.abort();
});

detail::WebTransfer* TransferOf(emscripten_fetch_t* fetch) {
    return static_cast<detail::WebTransfer*>(fetch->userData);
}

void OnFetchEnded(emscripten_fetch_t* fetch) {
    if (auto* transfer = TransferOf(fetch))
        transfer->transportDone = true;
}

// The declared length or what has arrived so far passing the cap stops the transfer at the next Pump.
void OnFetchProgress(emscripten_fetch_t* fetch) {
    auto* transfer = TransferOf(fetch);
    if (!transfer)
        return;
    const std::uint64_t cap = transfer->options.maxBodyBytes;
    if (fetch->totalBytes > cap || fetch->dataOffset + fetch->numBytes > cap)
        transfer->bodyOverCap = true;
}

std::string OverCapMessage(std::size_t cap) {
    return "Body larger than " + std::to_string(cap) + " bytes";
}

unsigned long ToMilliseconds(double seconds) {
    if (!(seconds > 0))
        return 0;  // XMLHttpRequest: 0 means no limit
    return static_cast<unsigned long>(std::ceil(seconds * 1000.0));
}

}  // namespace

WebClient::WebClient(World& /*world*/) {}

WebClient::~WebClient() {
    while (!m_Active.empty())
        Cancel(*m_Active.front());
}

WebRequest WebClient::Get(Component& owner, std::string url, const WebRequestOptions& options) {
    auto transfer = std::make_shared<detail::WebTransfer>();
    transfer->url = std::move(url);
    transfer->options = options;
    transfer->owner = Ref<Component>(&owner);
    transfer->client = this;
    m_Active.push_back(transfer);
    // Only web addresses, as natively: nothing else is handed to the browser.
    if (transfer->url.rfind("http://", 0) != 0 && transfer->url.rfind("https://", 0) != 0) {
        Finish(*transfer, WebResult::ConnectionError, "Unsupported protocol");
        return WebRequest(transfer);
    }

    emscripten_fetch_attr_t attributes;
    emscripten_fetch_attr_init(&attributes);
    std::strcpy(attributes.requestMethod, "GET");
    // REPLACE: straight to the network. Without it emscripten first looks in an IndexedDB cache of its own
    // and reports that miss (readyState 4, status 404) while the real request is still on its way.
    attributes.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY | EMSCRIPTEN_FETCH_REPLACE;
    attributes.timeoutMSecs = ToMilliseconds(options.timeoutSeconds);
    attributes.userData = transfer.get();
    attributes.onsuccess = &OnFetchEnded;
    attributes.onerror = &OnFetchEnded;
    attributes.onprogress = &OnFetchProgress;
    transfer->startedAt = emscripten_get_now();
    transfer->stallWindowStart = transfer->startedAt;
    emscripten_fetch_t* fetch = emscripten_fetch(&attributes, transfer->url.c_str());
    if (!fetch) {
        Finish(*transfer, WebResult::ConnectionError, "Cannot start a web request");
        return WebRequest(transfer);
    }
    transfer->easy = fetch;
    return WebRequest(transfer);
}

void WebClient::Pump() {
    if (m_Active.empty())
        return;
    for (std::size_t i = 0; i < m_Active.size();) {
        if (!m_Active[i]->owner) {
            Cancel(*m_Active[i]);
        } else {
            ++i;
        }
    }
    CollectFinished();
}

void WebClient::CollectFinished() {
    const double now = emscripten_get_now();
    // Finish erases from m_Active: walk a copy.
    auto active = m_Active;
    for (const auto& shared : active) {
        detail::WebTransfer& transfer = *shared;
        auto* fetch = static_cast<emscripten_fetch_t*>(transfer.easy);
        if (!fetch)
            continue;
        const WebRequestOptions& limits = transfer.options;
        transfer.response.responseCode = fetch->status;  // known once the headers are in
        if (transfer.bodyOverCap) {
            Finish(transfer, WebResult::ConnectionError, OverCapMessage(limits.maxBodyBytes));
            continue;
        }
        if (!transfer.transportDone) {
            const std::uint64_t arrived = fetch->dataOffset + fetch->numBytes;
            if (fetch->readyState < kHeadersReceived && limits.connectTimeoutSeconds > 0 &&
                now - transfer.startedAt > limits.connectTimeoutSeconds * 1000.0) {
                Finish(transfer, WebResult::ConnectionError, "Connection timed out");
            } else if (limits.stallBytesPerSecond > 0 && limits.stallSeconds > 0 &&
                       now - transfer.stallWindowStart >= limits.stallSeconds * 1000.0) {
                const double seconds = (now - transfer.stallWindowStart) / 1000.0;
                if (static_cast<double>(arrived - transfer.stallWindowBytes) / seconds <
                    limits.stallBytesPerSecond) {
                    Finish(transfer, WebResult::ConnectionError, "Transfer stalled");
                } else {
                    transfer.stallWindowStart = now;
                    transfer.stallWindowBytes = arrived;
                }
            }
            continue;
        }
        if (fetch->status == 0) {
            // The browser says no more than this about refused, unreachable or timed-out requests.
            Finish(transfer, WebResult::ConnectionError,
                   fetch->statusText[0] ? fetch->statusText
                                        : "The browser refused or could not reach the address");
            continue;
        }
        if (fetch->numBytes > limits.maxBodyBytes) {
            Finish(transfer, WebResult::ConnectionError, OverCapMessage(limits.maxBodyBytes));
            continue;
        }
        transfer.response.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
        if (fetch->status >= 400) {
            Finish(transfer, WebResult::ProtocolError, "HTTP error " + std::to_string(fetch->status));
        } else {
            Finish(transfer, WebResult::Success, {});
        }
    }
}

void WebClient::Cancel(detail::WebTransfer& transfer) {
    if (transfer.client != this)
        return;
    Finish(transfer, WebResult::Cancelled, "Request cancelled");
}

void WebClient::Finish(detail::WebTransfer& transfer, WebResult result, std::string error) {
    if (auto* fetch = static_cast<emscripten_fetch_t*>(transfer.easy)) {
        // Closing a fetch in flight calls its error handler at once: it must not reach us.
        fetch->userData = nullptr;
        AbortBrowserRequest(fetch->id);
        emscripten_fetch_close(fetch);
        transfer.easy = nullptr;
    }
    transfer.response.result = result;
    transfer.response.error = std::move(error);
    transfer.client = nullptr;
    auto it =
        std::find_if(m_Active.begin(), m_Active.end(),
                     [&](const std::shared_ptr<detail::WebTransfer>& t) { return t.get() == &transfer; });
    if (it != m_Active.end())
        m_Active.erase(it);
}

}  // namespace Engine
