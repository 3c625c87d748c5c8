#include "platform/world/WorkerPool.h"

#include <algorithm>
#include <thread>

#include "platform/core/Settings.h"

#if ARMYBATTLE_WITH_TBB
#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_arena.h>
#endif

namespace Engine {

#if ARMYBATTLE_WITH_TBB
struct WorkerPool::Arena {
    explicit Arena(int threads) : arena(threads) {}
    tbb::task_arena arena;
};
#else
struct WorkerPool::Arena {};
#endif

WorkerPool::WorkerPool(World& /*world*/) {
    SetThreads(static_cast<int>(Settings::GetInt("world.threads", 1)));
}

WorkerPool::~WorkerPool() = default;

void WorkerPool::SetThreads(int threads) {
#if ARMYBATTLE_WITH_TBB
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    threads = threads <= 0 ? cores : std::min(threads, 256);
#else
    threads = 1;
#endif
    if (threads == m_Threads && (threads == 1 || m_Arena))
        return;
    m_Threads = threads;
#if ARMYBATTLE_WITH_TBB
    m_Arena = threads > 1 ? std::make_unique<Arena>(threads) : nullptr;
#endif
}

void WorkerPool::Run(std::size_t count, std::size_t grain, Chunk chunk) {
#if ARMYBATTLE_WITH_TBB
    // Fixed chunks (the simple partitioner never splits below the grain nor merges above it), so which
    // items share a chunk does not depend on the thread count.
    const std::size_t chunks = (count + grain - 1) / grain;
    m_Arena->arena.execute([&] {
        tbb::parallel_for(
            tbb::blocked_range<std::size_t>(0, chunks, 1),
            [&](const tbb::blocked_range<std::size_t>& range) {
                const int worker = std::max(0, tbb::this_task_arena::current_thread_index());
                for (std::size_t c = range.begin(); c != range.end(); ++c)
                    chunk.call(chunk.work, c * grain, std::min(count, (c + 1) * grain), worker);
            },
            tbb::simple_partitioner());
    });
#else
    (void)grain;  // one thread: the whole range at once
    chunk.call(chunk.work, 0, count, 0);
#endif
}

}  // namespace Engine
