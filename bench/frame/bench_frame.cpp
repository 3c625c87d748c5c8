// Costs of the event bus: one event to many listeners, and one frame's update dispatch. Heap
// allocations inside the timed loop are counted through a replaced global operator new and reported
// per operation; both should be 0.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "frame/EventController.h"
#include "frame/EventList.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace {
std::atomic<long long> g_Allocations{0};
}  // namespace

// The replacements pair malloc with free; GCC cannot see that through the inlined operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
void* CountedAllocation(std::size_t size) noexcept {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
}  // namespace

// Every plain form is replaced, so that none of them mixes the library's allocator with free().
void* operator new(std::size_t size) {
    if (void* p = CountedAllocation(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = CountedAllocation(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

class CountingListener final : public Engine::Component, public Qarn::IEventListener {
public:
    long long received = 0;
    bool IsActive() override { return GetGameObject().ActiveSelf(); }
    void OnEventRaise(std::string_view gameEvent, const Qarn::EventParam& param) override {
        received += static_cast<long long>(gameEvent.size()) + param.p0.GetInt().value_or(0);
    }
};

class StepReceiver final : public Engine::Component, public Qarn::IEventUpdate {
public:
    float total = 0;
    bool IsActive() override { return GetGameObject().ActiveSelf(); }
    void BehaviourUpdate(float deltaTime) override { total += deltaTime; }
};

// Lets the benchmark run the bus's per-frame dispatch alone, without the rest of the frame.
class TickableBus final : public Qarn::EventController {
public:
    void Tick() { Update(); }
};

template <class Member>
TickableBus& BuildBus(Engine::World& world, int members) {
    TickableBus* bus = nullptr;
    world.LoadScene([&] {
        auto& object = world.CreateObject("Bus");
        bus = &object.AddComponent<TickableBus>();
        for (int i = 0; i < members; ++i)
            world.CreateObject("Member", &object.GetTransform()).AddComponent<Member>();
    });
    world.Step(1.0 / 60);
    return *bus;
}

void ReportAllocations(benchmark::State& state, long long before) {
    state.counters["allocs_per_op"] = benchmark::Counter(static_cast<double>(g_Allocations.load() - before) /
                                                         static_cast<double>(state.iterations()));
}

void BM_RaiseEventToActiveListeners(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::World world;
    TickableBus& bus = BuildBus<CountingListener>(world, static_cast<int>(state.range(0)));
    const Qarn::EventParam param(&bus, 1, 2.5, true);
    const long long before = g_Allocations.load();
    for (auto _ : state)
        Qarn::EventController::RaiseEvent(Qarn::EventList::Service::COUNT_ONE_SEC, param);
    ReportAllocations(state, before);
}
BENCHMARK(BM_RaiseEventToActiveListeners)->Arg(100)->Unit(benchmark::kNanosecond);

void BM_UpdateDispatchToReceivers(benchmark::State& state) {
    Engine::Log::SetConsoleEnabled(false);
    Engine::World world;
    TickableBus& bus = BuildBus<StepReceiver>(world, static_cast<int>(state.range(0)));
    const long long before = g_Allocations.load();
    for (auto _ : state)
        bus.Tick();
    ReportAllocations(state, before);
}
BENCHMARK(BM_UpdateDispatchToReceivers)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
