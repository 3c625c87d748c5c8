/*
 * Gets actions onto the main thread through one locked queue. Enqueue either runs the action
 * itself or appends it, and Pump drains what has gathered. Actions run with the mutex released, so
 * they may enqueue more.
 */
#include "platform/core/MainThreadDispatcher.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Engine {

namespace {
struct DispatcherState {
    std::mutex mutex;
    std::vector<std::function<void()>> queue;
    std::optional<std::thread::id> mainThread;
};
DispatcherState& State() {
    static DispatcherState state;
    return state;
}
}  // namespace

void MainThreadDispatcher::SetMainThread() {
    std::lock_guard lock(State().mutex);
    State().mainThread = std::this_thread::get_id();
}

bool MainThreadDispatcher::IsMainThread() {
    std::lock_guard lock(State().mutex);
    return State().mainThread && *State().mainThread == std::this_thread::get_id();
}

void MainThreadDispatcher::Enqueue(std::function<void()> action) {
    if (!action)
        return;
    // An action run here goes ahead of those still queued by other threads.
    if (IsMainThread()) {
        action();
        return;
    }
    std::lock_guard lock(State().mutex);
    State().queue.push_back(std::move(action));
}

void MainThreadDispatcher::Pump() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(State().mutex);
        // The swap leaves an empty queue behind, so other threads can add to it while the batch
        // runs.
        batch.swap(State().queue);
    }
    for (auto& action : batch)
        action();
}

std::size_t MainThreadDispatcher::PendingCount() {
    std::lock_guard lock(State().mutex);
    return State().queue.size();
}

}  // namespace Engine
