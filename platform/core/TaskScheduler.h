/*
 * Holds tasks and delayed calls in two vectors, tying each entry to its owning component. Entries
 * are marked when they end and erased later, so code that runs in the middle of a walk may stop,
 * cancel or add entries. Waits and delays do not complete by themselves: the phase methods and
 * RunDueInvokes have to be called after the clock has advanced.
 */
#pragma once
// Runs the tasks and delayed calls of one world. Components reach it through StartTask and Invoke.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/Task.h"

namespace Engine {

class Component;
struct Clock;

class TaskScheduler {
public:
    explicit TaskScheduler(const Clock& clock) : m_Clock(clock) {}
    ~TaskScheduler();
    // A copy would hold the same coroutine handles and destroy them a second time.
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    TaskHandle Start(Component& owner, Task task);
    void Stop(std::uint64_t id);
    void StopAllOwnedBy(const Component& owner);
    bool IsRunning(std::uint64_t id) const { return m_Running.count(id) != 0; }
    std::size_t Count() const { return m_Running.size(); }

    // Frame phases.
    void ResumeFrame();
    void ResumeFixedStep();
    void ResumeEndOfFrame();

    // Delayed calls.
    void Invoke(Component& owner, std::string name, float delay, std::function<void()> call);
    void CancelInvoke(const Component& owner, std::string_view name, bool all);
    bool IsInvoking(const Component& owner, std::string_view name) const;
    void RunDueInvokes();

private:
    struct Record {
        // A plain handle that copying or erasing a record does not free; Finish and the
        // scheduler's destructor do that.
        Task::Handle handle;
        // Used for comparing addresses; it may be dereferenced only while ownerRef is set.
        Component* owner;
        Ref<Component> ownerRef;
        std::uint64_t id;
        bool finished = false;
        bool stopRequested = false;
        bool running = false;
    };
    struct DelayedCall {
        Component* owner;
        Ref<Component> ownerRef;
        std::string name;
        double dueTime;
        std::int64_t scheduledFrame;
        std::function<void()> call;
        // Also set once the call has run or its owner is gone.
        bool cancelled = false;
    };

    bool IsDue(const Record& record) const;
    void Resume(std::size_t index);
    void Finish(Record& record);
    void Compact();
    template <class Due>
    void ResumeWaiting(Due&& due);
    void DecrementInvokeCount(DelayedCall& call);

    // Held by reference, so the clock must outlive the scheduler.
    const Clock& m_Clock;
    std::vector<Record> m_Records;
    // Ids of tasks not yet finished. One asked to stop while it is executing stays in until it
    // suspends.
    std::unordered_set<std::uint64_t> m_Running;
    std::vector<DelayedCall> m_Calls;
    std::uint64_t m_NextId = 1;
    int m_ResumeDepth = 0;
    bool m_InPhase = false;  // a resume phase is walking the records: nothing may be removed
    bool m_NeedsCompact = false;
};

}  // namespace Engine
