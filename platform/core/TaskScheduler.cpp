/*
 * Drives coroutines from wait to wait and runs delayed calls once their time has come. Start runs
 * a task up to its first wait, which the awaitable notes in the promise; a later phase compares
 * that note with the clock and calls Resume. All endings go through Finish, which frees the
 * coroutine but leaves its record in place. Compact erases such records once no phase or resumed
 * task still relies on their indexes.
 */
#include "platform/core/TaskScheduler.h"

#include <algorithm>
#include <exception>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace Engine {

TaskScheduler::~TaskScheduler() {
    // Frees the frames still suspended, which the scheduler has owned since Start released them.
    // The owners' task counts are left alone.
    for (auto& record : m_Records)
        if (record.handle)
            record.handle.destroy();
}

TaskHandle TaskScheduler::Start(Component& owner, Task task) {
    // The handle returned here has id 0, which is not running because ids start at 1. If the owner
    // is destroyed, the Task parameter still holds the coroutine and frees it.
    if (!task)
        return {};
    if (owner.m_Destroyed)
        return {};
    Record record{task.Release(), &owner, Ref<Component>(&owner), m_NextId++};
    ++owner.m_TaskCount;
    // Registered before the first resume, so the task already counts as running in its first
    // stretch. It may have ended by the time Start returns its handle.
    m_Running.insert(record.id);
    std::uint64_t id = record.id;
    m_Records.push_back(record);
    Resume(m_Records.size() - 1);
    return TaskHandle(id);
}

void TaskScheduler::Resume(std::size_t index) {
    Task::Handle handle = m_Records[index].handle;
    m_Records[index].running = true;
    // The old wait is cleared first, which also releases whatever the predicate had captured.
    handle.promise().wait = TaskWait::None;
    handle.promise().predicate = nullptr;
    // A running task may start another, which nests a Resume inside this one. The depth keeps the
    // records from being compacted while an outer level still needs its index.
    ++m_ResumeDepth;
    handle.resume();
    --m_ResumeDepth;
    // The vector may have grown while the task ran (it may have started others), so index again.
    Record& record = m_Records[index];
    // Must be cleared before Finish is called below, which would otherwise just request a stop
    // again and leave the coroutine alive.
    record.running = false;
    // The exception lives in the promise, so it has to be reported before Finish destroys the
    // frame. A coroutine that threw is at its final suspend point and so counts as done.
    if (handle.promise().exception) {
        std::string where = record.ownerRef ? record.owner->TypeName() + " on '" + record.owner->Name() + "'"
                                            : std::string("a destroyed component");
        try {
            std::rethrow_exception(handle.promise().exception);
        } catch (const std::exception& e) {
            Log::Exception("Task of " + where + ": " + e.what());
        } catch (...) {
            Log::Exception("Task of " + where + ": unknown exception");
        }
    }
    if (handle.done() || record.stopRequested)
        Finish(record);
    // Inside a phase the records must keep their indexes; the phase compacts when it ends.
    if (m_ResumeDepth == 0 && !m_InPhase && m_NeedsCompact)
        Compact();
}

void TaskScheduler::Finish(Record& record) {
    if (record.finished)
        return;
    if (record.running) {
        record.stopRequested = true;  // destroyed after it suspends; a running frame cannot be freed
        return;
    }
    record.finished = true;
    // From here on IsRunning answers false, which makes tasks that await this id due.
    m_Running.erase(record.id);
    if (record.ownerRef)
        --record.owner->m_TaskCount;
    // Destroying the frame runs the destructors of its locals, which may call back into the
    // scheduler. The record is therefore complete and its handle emptied beforehand, and it is not
    // touched afterwards.
    Task::Handle handle = std::exchange(record.handle, {});
    if (handle)
        handle.destroy();
    m_NeedsCompact = true;
}

void TaskScheduler::Compact() {
    std::erase_if(m_Records, [](const Record& r) { return r.finished; });
    m_NeedsCompact = false;
}

void TaskScheduler::Stop(std::uint64_t id) {
    // An unknown or ended id is turned away by the set lookup, without a scan. A task that stops
    // itself passes this test and is freed at its next suspension.
    if (!IsRunning(id))
        return;
    for (auto& record : m_Records)
        if (record.id == id && !record.finished) {
            Finish(record);
            break;
        }
}

void TaskScheduler::StopAllOwnedBy(const Component& owner) {
    // Walks by index because Finish may run destructors that start tasks and so move the records.
    // The ownerRef test keeps a dead owner's record from matching a new component at the same
    // address.
    for (std::size_t i = 0; i < m_Records.size(); ++i)
        if (m_Records[i].owner == &owner && !m_Records[i].finished && m_Records[i].ownerRef)
            Finish(m_Records[i]);
}

bool TaskScheduler::IsDue(const Record& record) const {
    const auto& p = record.handle.promise();
    switch (p.wait) {
        case TaskWait::ScaledSeconds:
            // The frame test makes even a wait of 0 seconds last until a later frame. A 0.5 second
            // wait begun in frame 10 at time 2.0 resumes in the first later frame whose time is at
            // least 2.5.
            return p.suspendedFrame < m_Clock.frameCount && m_Clock.time >= p.until;
        case TaskWait::RealSeconds:
            return p.suspendedFrame < m_Clock.frameCount && m_Clock.realtimeSinceStartup >= p.until;
        case TaskWait::NextFrame:
            return p.suspendedFrame < m_Clock.frameCount;
        case TaskWait::Until:
            return p.suspendedFrame < m_Clock.frameCount && (!p.predicate || p.predicate());
        case TaskWait::Task:
            // There is no frame test here. If the awaited task ends during ResumeFrame, a waiter
            // further along the records resumes in the same pass, and one before it in the next
            // frame.
            return !IsRunning(p.awaitedTask);
        // The last two kinds are resumed by their own phases through ResumeWaiting, so the frame
        // phase passes them over.
        case TaskWait::None:
        case TaskWait::EndOfFrame:
        case TaskWait::FixedStep:
            return false;
    }
    return false;
}

void TaskScheduler::ResumeFrame() {
    // Tasks started meanwhile are appended and have already run to their first wait, which is due in
    // a later frame at the earliest.
    m_InPhase = true;
    for (std::size_t i = 0; i < m_Records.size(); ++i) {
        Record& record = m_Records[i];
        // A coroutine that is already executing must not be resumed again, which could happen if a
        // task led back into this phase.
        if (record.finished || record.running)
            continue;
        if (!record.ownerRef) {
            Finish(record);
            continue;
        }
        // Resume gets the index and not the reference, because a predicate run by IsDue may start
        // a task and move the records.
        if (IsDue(record))
            Resume(i);
    }
    m_InPhase = false;
    if (m_NeedsCompact && m_ResumeDepth == 0)
        Compact();
}

template <class Due>
void TaskScheduler::ResumeWaiting(Due&& due) {
    // The records waiting when the phase begins; a task that waits again meanwhile waits for the next
    // phase. Nothing is removed while a phase runs, so the indexes stay good.
    std::vector<std::size_t> waiting;
    for (std::size_t i = 0; i < m_Records.size(); ++i)
        if (!m_Records[i].finished && !m_Records[i].running && due(m_Records[i].handle.promise()))
            waiting.push_back(i);
    m_InPhase = true;
    // Tested again because a task resumed earlier in this loop may have stopped one that is
    // further along the list.
    for (std::size_t i : waiting)
        if (!m_Records[i].finished && !m_Records[i].running) {
            if (m_Records[i].ownerRef)
                Resume(i);
            else
                Finish(m_Records[i]);
        }
    m_InPhase = false;
    if (m_NeedsCompact && m_ResumeDepth == 0)
        Compact();
}

void TaskScheduler::ResumeFixedStep() {
    ResumeWaiting([this](const Task::promise_type& p) {
        // A task that began waiting at step count 7 resumes once the count has reached 8.
        return p.wait == TaskWait::FixedStep && p.suspendedFixedStep < m_Clock.fixedStepCount;
    });
}

void TaskScheduler::ResumeEndOfFrame() {
    // This wait notes no frame; the list taken at the start of the phase is what keeps a task that
    // waits again from running twice in it.
    ResumeWaiting([](const Task::promise_type& p) { return p.wait == TaskWait::EndOfFrame; });
}

// ---- delayed calls --------------------------------------------------------------------------------

void TaskScheduler::Invoke(Component& owner, std::string name, float delay, std::function<void()> call) {
    if (owner.m_Destroyed || !call)
        return;
    ++owner.m_InvokeCount;
    // The due time is on the scaled clock, so a pending call stands still while the time scale is
    // 0.
    m_Calls.push_back(DelayedCall{&owner, Ref<Component>(&owner), std::move(name), m_Clock.time + delay,
                                  m_Clock.frameCount, std::move(call)});
}

void TaskScheduler::DecrementInvokeCount(DelayedCall& call) {
    if (call.ownerRef)
        --call.owner->m_InvokeCount;
}

void TaskScheduler::CancelInvoke(const Component& owner, std::string_view name, bool all) {
    for (auto& call : m_Calls)
        if (!call.cancelled && call.owner == &owner && call.ownerRef && (all || call.name == name)) {
            // Just marked here: RunDueInvokes may be walking the calls by index, and it erases
            // marked ones at its end.
            call.cancelled = true;
            DecrementInvokeCount(call);
        }
}

bool TaskScheduler::IsInvoking(const Component& owner, std::string_view name) const {
    return std::any_of(m_Calls.begin(), m_Calls.end(), [&](const DelayedCall& call) {
        return !call.cancelled && call.owner == &owner && call.ownerRef && call.name == name;
    });
}

void TaskScheduler::RunDueInvokes() {
    if (m_Calls.empty())
        return;
    // Calls added by a running call are appended and wait at least until the next frame.
    for (std::size_t i = 0; i < m_Calls.size(); ++i) {
        DelayedCall& call = m_Calls[i];
        if (call.cancelled)
            continue;
        if (!call.ownerRef) {
            call.cancelled = true;
            continue;
        }
        // A call made in frame 10 with no delay runs in frame 11 at the earliest.
        if (call.scheduledFrame >= m_Clock.frameCount || m_Clock.time < call.dueTime)
            continue;
        // Marked and counted down before it runs, so the action can schedule the same name again,
        // and a CancelInvoke from inside it cannot lower the count twice.
        call.cancelled = true;
        DecrementInvokeCount(call);
        // Everything needed is taken out of the entry first, since the action may call Invoke,
        // which can grow m_Calls and leave the reference dangling.
        std::function<void()> action = std::move(call.call);
        Component* owner = call.owner;
        std::string what = "Invoke '" + call.name + "'";
        World::SafeCall(*owner, what.c_str(), action);
    }
    std::erase_if(m_Calls, [](const DelayedCall& call) { return call.cancelled; });
}

}  // namespace Engine
