/*
 * Fetches the current moment over HTTP and falls back to the device clock without one. Manual
 * calls and polling tasks both go through RequestTimeNow, which starts IERequestTime on the host
 * component; that task passes the body to ReadAnswer and then reports through RaiseCallbacks.
 * m_RequestTask tells whether a request is in flight, and m_IsHaveServerResult whether the getters
 * return the stored moment. The host may be gone, so it is checked before tasks are started or
 * stopped.
 */
#include "services/time/TimeServerModule.h"

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/Time.h"
#include "platform/data/Culture.h"
#include "platform/datetime/IntegerText.h"
#include "platform/net/WebRequest.h"

namespace Qarn {

namespace {
// The shipped time server; deployments point "time_server.url" elsewhere.
constexpr const char* kShippedUrl = "https://time.qarn.games/helper/get_time_utc";
}  // namespace

std::string TimeServerModule::DefaultRequestUrl() {
    return Engine::Settings::GetString("time_server.url", kShippedUrl);
}

// serverURL is copied from REQUEST_URL, so REQUEST_URL must stay declared before it in the class.
TimeServerModule::TimeServerModule(Engine::Component& taskRunner, IJsonService& json)
    : REQUEST_URL(DefaultRequestUrl()), serverURL(REQUEST_URL), m_TaskRunner(&taskRunner), m_Json(&json) {}

TimeServerModule::~TimeServerModule() {
    // The tasks point at this module; the host may well outlive it.
    if (Engine::Component* host = m_TaskRunner.Get()) {
        for (const Engine::TaskHandle& poll : m_PollTasks)
            host->StopTask(poll);
        host->StopTask(m_RequestTask);
    }
}

void TimeServerModule::SetServerURL(std::string url) {
    serverURL = std::move(url);
    Engine::Log::Info("Set server url: " + serverURL);
}

// The stored moment is returned as received; the time passed since then is not added.
Engine::DateTime TimeServerModule::GetTimeNowToLocal() const {
    return m_IsHaveServerResult ? m_NowToLocal : Engine::DateTime::Now();
}

Engine::DateTime TimeServerModule::GetTimeNow() const {
    return m_IsHaveServerResult ? m_Now : Engine::DateTime::Now();
}

void TimeServerModule::RequestTimeAuto(float delayTime, std::function<void(bool)> callback) {
    // One interval serves all polling tasks, so the latest call sets the pace for earlier ones
    // too.
    m_TimeDelayRequest = delayTime;
    Engine::Component* host = m_TaskRunner.Get();
    if (!host)
        return;
    m_PollTasks.push_back(host->StartTask(IERequestTimeAuto(std::move(callback))));
}

void TimeServerModule::RequestTimeNow(std::function<void(bool)> callback) {
    if (IsRequesting())
        return;
    // Stamped at the start whatever the outcome, so a failed request also waits the full delay
    // before the next poll.
    m_LastRequestTime = static_cast<float>(Engine::Time::RealtimeSinceStartup());
    // Dropped before the outcome is known: until a good answer arrives, the getters use the device
    // clock.
    m_IsHaveServerResult = false;
    if (m_TimeCheckType == TimeCheckType::AllOffline) {
        RaiseCallbacks(callback, true);
        return;
    }
    Engine::Component* host = m_TaskRunner.Get();
    if (!host) {
        // The failure still passes through RaiseCallbacks, so under Mix the caller hears true.
        RaiseCallbacks(callback, false);
        return;
    }
    m_RequestTask = host->StartTask(IERequestTime(std::move(callback)));
}

// The callback is taken by value so that it lives in the coroutine's frame while the request is
// awaited.
Engine::Task TimeServerModule::IERequestTime(std::function<void(bool)> callback) {
    const float started = Engine::Time::TimeSinceStart();
    const Engine::WebResponse answer = co_await Engine::WebRequest::Get(*m_TaskRunner.Get(), serverURL);
    Engine::Log::Info("time run:" +
                      Engine::Culture::Current().FormatFloat(Engine::Time::TimeSinceStart() - started));

    bool result = false;
    if (answer.IsError()) {
        Engine::Log::Warning("Error get time server: " + answer.error);
    } else {
        Engine::Log::Info("TimeServer: " + answer.body);
        result = ReadAnswer(answer.body);
    }
    // Runs after ReadAnswer has stored the moment, so a callback that calls GetTimeNow gets the
    // new answer.
    RaiseCallbacks(callback, result);
    m_RequestTask = Engine::TaskHandle();
}

bool TimeServerModule::ReadAnswer(const std::string& body) {
    const std::optional<std::int64_t> seconds = Engine::TryParseInt64(body);
    if (!seconds) {
        Engine::Log::Warning("error to long");
        return false;
    }
    const std::optional<Engine::DateTime> utc = Engine::DateTime::FromUnixSeconds(*seconds);
    if (!utc) {
        // A moment before the year 1 or after 9999 cannot be held; the poll tries again later.
        Engine::Log::Warning("Time server answer out of range: " + body);
        return false;
    }
    // The answer is kept as it came; local time is derived from it and never converted back, which
    // would move a repeated hour of a clock change, or a moment the local range cannot hold.
    m_Now = *utc;
    m_NowToLocal = utc->ToLocalTime();
    Engine::Log::Info("Time Server now:" + m_Now.ToString());
    Engine::Log::Info("Time Server to Local now:" + m_NowToLocal.ToString());
    // Set only once both moments are filled. The failure returns above leave it false, as
    // RequestTimeNow set it, so moments from an older answer are not handed out.
    m_IsHaveServerResult = true;
    return true;
}

void TimeServerModule::RaiseCallbacks(const std::function<void(bool)>& callback, bool result) const {
    // A false result reaches the caller only under AllOnline; the other types turn it into true.
    if (callback)
        callback(result || m_TimeCheckType != TimeCheckType::AllOnline);
}

// The loop has no exit of its own; it runs until the destructor stops it or its host ends.
Engine::Task TimeServerModule::IERequestTimeAuto(std::function<void(bool)> callback) {
    for (;;) {
        co_await Engine::NextFrame();
        const float now = static_cast<float>(Engine::Time::RealtimeSinceStartup());
        // Zero means no request yet, so the first goes out without waiting for the delay. The
        // stamp is shared with manual requests, which therefore postpone the poll: with a delay of
        // 10 and a last start at 25, the next is due at 35.
        if (m_LastRequestTime == 0 || now - m_LastRequestTime >= m_TimeDelayRequest)
            RequestTimeNow(callback);
    }
}

}  // namespace Qarn
