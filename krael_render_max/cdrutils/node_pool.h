#pragma once

#include "kutils/critical_section.h"
#include "kutils/memory.h"

#include <utility>

namespace CDRUtils {

/// Hands out the nodes of a binary tree in pairs, to any number of threads, and frees them all at once.
template <class Node>
class NodePool {
public:
    ~NodePool() { release(); }

    /// Two consecutive default-constructed nodes, or null when out of memory.
    Node* alloc()
    {
        const KUtils::ScopedCriticalSection guard(lock_);
        if (fill_ == kBlockSize) {
            Block* const block = new (std::nothrow) Block;
            if (!block)
                return nullptr;
            block->previous = std::exchange(current_, block);
            fill_ = 0;
        }
        return current_->nodes + std::exchange(fill_, fill_ + 2);
    }

    void release()
    {
        while (current_)
            delete std::exchange(current_, current_->previous);
        fill_ = kBlockSize;
    }

private:
    static constexpr int kBlockSize = 1024;

    struct Block : KUtils::HeapObject {
        Node nodes[kBlockSize];
        Block* previous = nullptr;
    };

    KUtils::CriticalSection lock_;
    Block* current_ = nullptr;
    int fill_ = kBlockSize;
};

} // namespace CDRUtils
