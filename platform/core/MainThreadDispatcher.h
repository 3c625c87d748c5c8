#pragma once
// Hands work from any thread to the main thread. Once the main thread is known, an action enqueued on
// it runs at once; from any other thread (or before the main thread is known) it is queued under a lock
// and the next Pump on the main thread runs the queue in order.

#include <functional>

namespace Engine {

class MainThreadDispatcher {
public:
    /// Marks the calling thread as the main thread.
    static void SetMainThread();
    static bool IsMainThread();
    static void Enqueue(std::function<void()> action);
    /// Runs every queued action in order (actions queued while it runs wait for the next pump).
    static void Pump();
    static std::size_t PendingCount();
};

}  // namespace Engine
