// Cost of the server-time poll while it waits for its next request: one frame of a world whose only
// work is the poll, against the same frame without it. Target: the poll adds at most 1 µs per frame.

#include <benchmark/benchmark.h>

#include <memory>

#include "persistence/JsonSerializerModule.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/net/WebClient.h"
#include "services/time/TimeServerModule.h"

namespace {

class Host : public Engine::Component {};

constexpr double kFrame = 1.0 / 60.0;

void BM_EmptyFrame(benchmark::State& state) {
    Engine::World world;
    Engine::CreateObject("Services").AddComponent<Host>();
    world.Step(kFrame);
    for (auto _ : state)
        world.Step(kFrame);
}
BENCHMARK(BM_EmptyFrame);

// The shipped set-up: offline check type, a 60 s interval; every 3600th frame "requests" at once.
void BM_IdlePollOffline(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::World world;
    auto& host = Engine::CreateObject("Services").AddComponent<Host>();
    Qarn::JsonSerializerModule json;
    Qarn::TimeServerModule timeServer(host, json);
    int reports = 0;
    timeServer.RequestTimeAuto(60, [&](bool) { ++reports; });
    world.Step(kFrame);
    for (auto _ : state)
        world.Step(kFrame);
    benchmark::DoNotOptimize(reports);
}
BENCHMARK(BM_IdlePollOffline);

// Online, between two requests: the poll checks its interval and the idle web client is pumped.
void BM_IdlePollOnlineBetweenRequests(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::World world;
    auto& host = Engine::CreateObject("Services").AddComponent<Host>();
    Qarn::JsonSerializerModule json;
    Qarn::TimeServerModule timeServer(host, json);
    timeServer.SetCheckType(Qarn::TimeCheckType::AllOnline);
    timeServer.SetServerURL("http://127.0.0.1:9/helper/get_time_utc");
    world.GetSystem<Engine::WebClient>();
    timeServer.RequestTimeNow({});
    while (world.GetSystem<Engine::WebClient>().ActiveCount() > 0)
        world.Step(kFrame);
    timeServer.RequestTimeAuto(1e9f, {});
    world.Step(kFrame);
    for (auto _ : state)
        world.Step(kFrame);
}
BENCHMARK(BM_IdlePollOnlineBetweenRequests);

}  // namespace
