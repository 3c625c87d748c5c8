#pragma once
// Storage for the objects every unit of a scene has (its GameObject and its Transform): fixed-size slots
// carved from large blocks, so that these objects lie side by side instead of among everything else
// allocated with them. A frame that visits thousands of units (and the transforms of units they aim
// at) then touches a fraction of the pages and cache lines. Freed slots are reused, the last freed
// first; blocks are kept for good. Under AddressSanitizer a free slot is poisoned, so that a use after
// free is still caught.

#include <cstddef>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_include) && __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

namespace Engine {

// One pool for each type T (complete where the pool is used), so that each type's objects are packed.
template <class T>
class SlotPool {
public:
    static void* Allocate() {
        SlotPool& pool = Instance();
        std::lock_guard lock(pool.m_Mutex);  // worlds may be built on several threads at once
        if (!pool.m_Free)
            pool.Grow();
        Slot* slot = pool.m_Free;
        ASAN_UNPOISON_MEMORY_REGION(slot, sizeof(Slot));
        pool.m_Free = slot->next;
        return slot;
    }

    static void Free(void* pointer) {
        if (!pointer)
            return;
        SlotPool& pool = Instance();
        std::lock_guard lock(pool.m_Mutex);
        auto* slot = static_cast<Slot*>(pointer);
        slot->next = pool.m_Free;
        pool.m_Free = slot;
        ASAN_POISON_MEMORY_REGION(slot, sizeof(Slot));
    }

private:
    union Slot {
        Slot* next;
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    static constexpr std::size_t kSlotsPerBlock = 512;

    // Never destroyed: objects of static lifetime may be freed after every other static is gone.
    static SlotPool& Instance() {
        static auto* pool = new SlotPool;
        return *pool;
    }

    // A new block's slots are handed out in address order.
    void Grow() {
        auto* block = static_cast<Slot*>(
            ::operator new (sizeof(Slot) * kSlotsPerBlock, std::align_val_t{alignof(Slot)}));
        for (std::size_t i = kSlotsPerBlock; i-- > 0;) {
            block[i].next = m_Free;
            m_Free = &block[i];
        }
        ASAN_POISON_MEMORY_REGION(block, sizeof(Slot) * kSlotsPerBlock);
        m_Blocks.push_back(block);
    }

    std::mutex m_Mutex;
    Slot* m_Free = nullptr;
    std::vector<Slot*> m_Blocks;  // held so that they are known to be in use, never freed
};

}  // namespace Engine
