#pragma once

#include "kutils/memory.h"
#include "volume/volume_segment.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

/// Hands out items that live until the pool goes. The first 16 are inside the pool, and so on the caller's stack.
template <typename T>
class InlinePool {
public:
    static constexpr int kBlockSize = 16;

    InlinePool() {} // Leaves the storage untouched, also for `pool{}`.
    InlinePool(const InlinePool&) = delete;
    InlinePool& operator=(const InlinePool&) = delete;
    ~InlinePool() { clear(); }

    /// `count` consecutive value-initialised items, or null when memory runs out.
    T* alloc(int count)
    {
        if (count > free_ && !addBlock(std::max(count, kBlockSize)))
            return nullptr;
        T* const items = std::exchange(next_, next_ + count);
        free_ -= count;
        std::uninitialized_value_construct_n(items, count);
        return items;
    }

    void clear()
    {
        while (blocks_)
            vfree(std::exchange(blocks_, blocks_->previous));
        next_ = reinterpret_cast<T*>(inline_);
        free_ = kBlockSize;
    }

private:
    static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= KUtils::kHeapAlignment);

    /// Its items follow it.
    struct alignas(KUtils::kHeapAlignment) Block {
        Block* previous;
    };

    bool addBlock(int capacity)
    {
        void* const memory = KUtils::allocBytes(sizeof(Block) + capacity * sizeof(T));
        if (!memory)
            return false;
        blocks_ = std::construct_at(static_cast<Block*>(memory), Block{blocks_});
        next_ = reinterpret_cast<T*>(blocks_ + 1);
        free_ = capacity;
        return true;
    }

    alignas(T) std::byte inline_[kBlockSize * sizeof(T)];
    T* next_ = reinterpret_cast<T*>(inline_);
    int free_ = kBlockSize;
    Block* blocks_ = nullptr;
};

using SegmentNodePool = InlinePool<VolumeSegment>;
using SegmentPtrPool = InlinePool<VolumeSegment*>;
