#pragma once
// Asks a time server for the current moment and keeps the last answer. The endpoint answers a GET of
// its address with the whole seconds since 1970-01-01 00:00:00 UTC as decimal text.
//
// Setting: "time_server.url", the default endpoint (REQUEST_URL); its path is always
// "/helper/get_time_utc". The request's limits are the web client's settings (platform/net).

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Task.h"
#include "platform/datetime/DateTime.h"
#include "services/time/ITimeServer.h"
#include "services/time/TimeCheckType.h"

namespace Qarn {

class IJsonService;

class TimeServerModule final : public ITimeServer {
public:
    /// The fixed path of the endpoint.
    static constexpr const char* REQUEST_PATH = "/helper/get_time_utc";
    /// The default endpoint: the setting "time_server.url", else the shipped address.
    static std::string DefaultRequestUrl();

    /// `taskRunner` hosts the module's tasks (they end with it); `json` is kept, not read. Neither is
    /// owned; `json` must outlive the module.
    TimeServerModule(Engine::Component& taskRunner, IJsonService& json);
    /// Stops the tasks this module started on its host.
    ~TimeServerModule() override;
    TimeServerModule(const TimeServerModule&) = delete;
    TimeServerModule& operator=(const TimeServerModule&) = delete;

    void SetCheckType(TimeCheckType checkType) override { m_TimeCheckType = checkType; }
    void RequestTimeAuto(float delayTime, std::function<void(bool)> callback) override;
    void RequestTimeNow(std::function<void(bool)> callback) override;
    bool IsHaveTimeNow() const override { return m_IsHaveServerResult; }
    Engine::DateTime GetTimeNowToLocal() const override;
    Engine::DateTime GetTimeNow() const override;
    void SetServerURL(std::string url) override;

    const std::string REQUEST_URL;
    std::string serverURL;

private:
    Engine::Task IERequestTime(std::function<void(bool)> callback);
    Engine::Task IERequestTimeAuto(std::function<void(bool)> callback);
    /// Reads the endpoint's answer: m_Now is the UTC moment it names, m_NowToLocal that moment in local
    /// time (clamped to the range near its ends). False when it is not a moment in range.
    bool ReadAnswer(const std::string& body);
    void RaiseCallbacks(const std::function<void(bool)>& callback, bool result) const;
    bool IsRequesting() const { return m_RequestTask.IsRunning(); }

    Engine::Ref<Engine::Component> m_TaskRunner;
    bool m_IsHaveServerResult = false;
    Engine::DateTime m_NowToLocal;
    Engine::DateTime m_Now;
    IJsonService* m_Json;
    Engine::TaskHandle m_RequestTask;
    float m_LastRequestTime = 0;  // real time of the last request's start; 0: none yet
    float m_TimeDelayRequest = 0;
    TimeCheckType m_TimeCheckType = TimeCheckType::AllOffline;
    std::vector<Engine::TaskHandle> m_PollTasks;
};

}  // namespace Qarn
