#pragma once
// Resumable tasks: C++20 coroutines run by the world's scheduler and owned by a component.
//
//   Engine::Task Blink() {
//       co_await Engine::WaitForSeconds(0.5f);   // scaled game time; halts while the time scale is 0
//       co_await Engine::NextFrame();
//   }
//   component.StartTask(Blink());
//
// A task runs at once up to its first wait. It ends when its body returns, when it is stopped, or when
// its owner is destroyed; an exception escaping it is logged at exception level and ends it.

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/core/Coroutine.h"

namespace Engine {

enum class TaskWait : std::uint8_t {
    None,
    ScaledSeconds,
    RealSeconds,
    NextFrame,
    EndOfFrame,
    FixedStep,
    Until,
    Task
};

class Task {
public:
    struct promise_type {
        TaskWait wait = TaskWait::None;
        double until = 0;                  // ScaledSeconds / RealSeconds: the clock value to reach
        std::int64_t suspendedFrame = -1;  // frame waits resume only in a later frame
        std::uint64_t suspendedFixedStep = 0;
        std::uint64_t awaitedTask = 0;    // Task: the id of the task waited for
        std::function<bool()> predicate;  // Until
        std::exception_ptr exception;

        Task get_return_object() { return Task(Coro::coroutine_handle<promise_type>::from_promise(*this)); }
        Coro::suspend_always initial_suspend() noexcept { return {}; }
        Coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { exception = std::current_exception(); }
    };
    using Handle = Coro::coroutine_handle<promise_type>;

    Task() = default;
    explicit Task(Handle handle) : m_Handle(handle) {}
    Task(Task&& other) noexcept : m_Handle(std::exchange(other.m_Handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            if (m_Handle)
                m_Handle.destroy();
            m_Handle = std::exchange(other.m_Handle, {});
        }
        return *this;
    }
    ~Task() {
        if (m_Handle)
            m_Handle.destroy();
    }
    explicit operator bool() const { return static_cast<bool>(m_Handle); }
    /// Hands the coroutine over to the scheduler.
    Handle Release() { return std::exchange(m_Handle, {}); }

private:
    Handle m_Handle;
};

/// Names a running task. Awaiting it waits until that task has ended (at once if it already has).
class TaskHandle {
public:
    TaskHandle() = default;
    explicit TaskHandle(std::uint64_t id) : m_Id(id) {}
    std::uint64_t Id() const { return m_Id; }
    /// True while the task is scheduled (not yet ended, stopped or owner destroyed).
    bool IsRunning() const;

    bool await_ready() const { return !IsRunning(); }
    void await_suspend(Task::Handle waiting) const {
        waiting.promise().wait = TaskWait::Task;
        waiting.promise().awaitedTask = m_Id;
    }
    void await_resume() const {}

private:
    std::uint64_t m_Id = 0;
};

namespace detail {
/// Shared base of the wait awaitables: always suspends; the scheduler decides when to resume.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
std::int64_t CurrentFrame();
std::uint64_t CurrentFixedStep();
double ScaledNow();
double RealNow();
}  // namespace detail

/// Waits `seconds` of scaled game time.
struct WaitForSeconds : detail::WaitBase {
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    void await_suspend(Task::Handle h) const {
        h.promise().wait = TaskWait::ScaledSeconds;
        h.promise().until = detail::ScaledNow() + seconds;
        h.promise().suspendedFrame = detail::CurrentFrame();
    }
};

/// Waits `seconds` of real time, whatever the time scale.
struct WaitForSecondsRealtime : detail::WaitBase {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    void await_suspend(Task::Handle h) const {
        h.promise().wait = TaskWait::RealSeconds;
        h.promise().until = detail::RealNow() + seconds;
        h.promise().suspendedFrame = detail::CurrentFrame();
    }
};

/// Resumes in the task phase of the next frame.
struct NextFrame : detail::WaitBase {
    void await_suspend(Task::Handle h) const {
        h.promise().wait = TaskWait::NextFrame;
        h.promise().suspendedFrame = detail::CurrentFrame();
    }
};

/// Resumes at the end of this frame, after drawing.
struct EndOfFrame : detail::WaitBase {
    void await_suspend(Task::Handle h) const { h.promise().wait = TaskWait::EndOfFrame; }
};

/// Resumes after the next fixed step.
struct NextFixedStep : detail::WaitBase {
    void await_suspend(Task::Handle h) const {
        h.promise().wait = TaskWait::FixedStep;
        h.promise().suspendedFixedStep = detail::CurrentFixedStep();
    }
};

/// Resumes in the first task phase in which `condition` answers true (checked once a frame).
struct WaitUntil : detail::WaitBase {
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    std::function<bool()> condition;
    void await_suspend(Task::Handle h) {
        h.promise().wait = TaskWait::Until;
        h.promise().predicate = std::move(condition);
        h.promise().suspendedFrame = detail::CurrentFrame();
    }
};

}  // namespace Engine
