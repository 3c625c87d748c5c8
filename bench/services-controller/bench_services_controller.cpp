// The services facade's per-event cost and the start-up binding step.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "frame/EventController.h"
#include "persistence/SecurityPrefs.h"
#include "platform/core/Application.h"
#include "platform/core/Log.h"
#include "platform/data/PlayerPrefs.h"
#include "platform/headless/HeadlessHost.h"
#include "services/ServicesController.h"

namespace {

// A backend that only counts what it is handed, so the benchmark measures the facade.
class CountingBackend final : public Qarn::IAnalyticEvent {
public:
    void Init() override {}
    void PushCachedEvents() override {}
    void PushEvent(const std::string&, float, Qarn::AnalyticParamsPtr param) override {
        events += param->size();
    }
    void SetUserProperty(const std::string&, const std::string&) override {}
    std::size_t events = 0;
};

// PushEvent with one logging-free backend, the counters in the in-memory store.
void BM_PushEvent(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::SetRole(Engine::Role::DevelopmentHost);
    Engine::PlayerPrefs::UseInMemory();
    Engine::HeadlessHost host;
    Qarn::ServicesController* services = nullptr;
    host.LoadScene([&] {
        Engine::GameObject& bus = host.GetWorld().CreateObject("EventController");
        bus.AddComponent<Qarn::EventController>();
        services = &host.GetWorld()
                        .CreateObject("ServicesController", &bus.GetTransform())
                        .AddComponent<Qarn::ServicesController>();
    });
    host.Frame();
    std::vector<std::unique_ptr<Qarn::IAnalyticEvent>> backends;
    backends.push_back(std::make_unique<CountingBackend>());
    services->SetAnalyticsBackends(std::move(backends));
    for (auto _ : state)
        services->PushEvent("click_fight", 1);
}
BENCHMARK(BM_PushEvent);

// The binding step on a device: the preference file opened, both key streams derived, the stores made
// and the service record read.
void BM_BindingStep(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::Application::SetRole(Engine::Role::Device);
    auto dir =
        std::filesystem::temp_directory_path() / ("armybattle-bench-binding-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (auto _ : state) {
        Engine::PlayerPrefs::Open(dir);
        Engine::World world;
        auto& services = world.CreateObject("ServicesController").AddComponent<Qarn::ServicesController>();
        benchmark::DoNotOptimize(SecurityPrefs::DeriveKeys());
        services.Init();
        benchmark::DoNotOptimize(services.DataSecure());
        state.PauseTiming();
        world.Clear();
        Engine::PlayerPrefs::Close();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BindingStep)->Unit(benchmark::kMillisecond);

}  // namespace
