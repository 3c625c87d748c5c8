// The worker pool hands out every item exactly once, in chunks no shorter than asked, on the number
// of threads it was given.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/core/Settings.h"
#include "platform/core/World.h"
#include "platform/world/WorkerPool.h"

using namespace Engine;

// Checks the pool through the World that owns it: one pool is resized in place, its callback
// records into atomics shared by the workers, and the totals are asserted after For returns. The
// second test covers how the thread count is chosen.
TEST(WorkerPool, EveryItemRunsOnceInChunksOfAtLeastTheGrain) {
    World world;
    WorkerPool& pool = world.GetSystem<WorkerPool>();
    for (int threads : {1, 3, 8}) {
        pool.SetThreads(threads);
        ASSERT_EQ(pool.Threads(), threads);
        // 31, 32 and 33 straddle the grain, 0 must run nothing, and 4099 = 128 * 32 + 3 leaves a
        // remainder.
        for (std::size_t count : {0u, 1u, 31u, 32u, 33u, 1000u, 4099u}) {
            std::vector<std::atomic<int>> runs(count);
            std::atomic<bool> shortChunk = false, badWorker = false;
            pool.For(count, 32, [&](std::size_t begin, std::size_t end, int worker) {
                // Only the chunk that ends at count may be short: with 33 items, [32, 33) passes
                // but [0, 31) sets the flag.
                if (end - begin < 32 && end != count)
                    shortChunk = true;
                if (worker < 0 || worker >= pool.Threads())
                    badWorker = true;
                for (std::size_t i = begin; i < end; ++i)
                    ++runs[i];
            });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i], 1) << threads << " threads, " << count << " items: item " << i;
            EXPECT_FALSE(shortChunk) << threads << " threads, " << count << " items";
            EXPECT_FALSE(badWorker);
        }
    }
}

TEST(WorkerPool, TheSettingChoosesTheThreadsAndZeroTakesEveryCore) {
    // Set before the World exists, so its pool can read it.
    Settings::Set("world.threads", "3");
    {
        World world;
        EXPECT_EQ(world.GetSystem<WorkerPool>().Threads(), 3);
    }
    Settings::Clear();
    World world;
    WorkerPool& pool = world.GetSystem<WorkerPool>();
    EXPECT_EQ(pool.Threads(), 1);  // the default: the single-thread step
    pool.SetThreads(0);
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    EXPECT_EQ(pool.Threads(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
    pool.SetThreads(-4);
    EXPECT_EQ(pool.Threads(), static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
}
