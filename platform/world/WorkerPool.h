#pragma once
// The worker threads of one world's parallel phases (the crowd's steering and the contact search).
//
// A phase hands For() a count of items; the items are cut into fixed chunks of `grain`, and every chunk
// runs whole on one worker. A phase must write only what belongs to its own items and read only what no
// item of the same phase writes: then the result is the same, bit for bit, at every thread count.
//
// The thread count comes from the setting "world.threads" (1 by default; 0 or less takes every core the
// machine has). One thread runs every phase on the calling thread, in item order, with no pool at
// all. The browser build always has one: its page has no threads to spare.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>

#include "platform/core/World.h"

namespace Engine {

class WorkerPool final : public WorldSystem {
public:
    explicit WorkerPool(World& world);
    ~WorkerPool() override;

    /// The threads the phases run on (at least 1).
    int Threads() const { return m_Threads; }
    /// 0 or less takes every core; more than the build can run is cut to what it can (1 in the browser).
    void SetThreads(int threads);

    /// Calls work(begin, end, worker) on consecutive chunks of [0, count), about sixteen a thread (so that
    /// uneven ones even out) and none shorter than `grain` (but the last), and returns when all have run.
    /// `worker` (below Threads()) tells which worker runs the chunk, for scratch that must not be shared; it
    /// must not change what a chunk computes.
    template <class Work>
    void For(std::size_t count, std::size_t grain, Work&& work) {
        if (count == 0)
            return;
        grain = std::max(grain, (count + 16 * m_Threads - 1) / (16 * m_Threads));
        if (m_Threads == 1 || count <= grain) {
            work(std::size_t{0}, count, 0);
            return;
        }
        using Callable = std::remove_reference_t<Work>;
        Run(count, grain,
            Chunk{const_cast<void*>(static_cast<const void*>(&work)),
                  [](void* w, std::size_t b, std::size_t e, int worker) {
                      (*static_cast<Callable*>(w))(b, e, worker);
                  }});
    }

private:
    struct Chunk {
        void* work;
        void (*call)(void*, std::size_t, std::size_t, int);
    };
    void Run(std::size_t count, std::size_t grain, Chunk chunk);

    struct Arena;
    std::unique_ptr<Arena> m_Arena;  // none with one thread
    int m_Threads = 1;
};

}  // namespace Engine
