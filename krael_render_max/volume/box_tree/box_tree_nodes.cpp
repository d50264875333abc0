/*
 * Serves node requests from a chain of large blocks, filling the newest until a request does not
 * fit; nodes are released only all together.
 */
#include "volume/box_tree/box_tree_nodes.h"

#include "kutils/memory.h"

#include <new>
#include <utility>

namespace BoxTree {

static_assert(sizeof(BlockPool::Block) == BlockPool::kHeaderSize);
// The heap promises just kHeapAlignment, so rounding the first slot up to a Node boundary can cost
// the difference between the two alignments.
static_assert(BlockPool::kHeaderSize + alignof(Node) - KUtils::kHeapAlignment +
                  BlockPool::kSlotsPerBlock * sizeof(Node) <=
              BlockPool::kBlockSize);

Node* BlockPool::alloc(int n)
{
    if (n < 1 || n > kSlotsPerBlock)
        return nullptr;
    // The nodes must be consecutive, so a request too big for the rest of a block abandons that
    // rest: with 16383 slots used, alloc(2) opens a new block.
    if (!current_ || current_->used + n > kSlotsPerBlock) {
        auto* block = static_cast<Block*>(KUtils::allocBytes(kBlockSize));
        if (!block)
            return nullptr;
        initBlock(*block);
        block->previous = current_;
        (current_ ? current_->next : first_) = block;
        current_ = block;
        bytesAllocated_ += int64_t(kBlockSize);
    }
    Node* nodes = current_->slots + current_->used;
    current_->used += n;
    handedOut_ += n;
    for (int i = 0; i < n; ++i)
        new (nodes + i) Node;
    return nodes;
}

void BlockPool::initBlock(Block& block)
{
    const uintptr_t afterHeader = reinterpret_cast<uintptr_t>(&block) + kHeaderSize;
    const uintptr_t firstSlot = (afterHeader + alignof(Node) - 1) & ~uintptr_t(alignof(Node) - 1);
    new (&block) Block{.next = nullptr, .previous = nullptr, .used = 0, .slots = reinterpret_cast<Node*>(firstSlot)};
}

void BlockPool::freeAll()
{
    // `next` is read before its block is freed. Every NodeRef to a node dangles afterwards.
    while (first_)
        vfree(std::exchange(first_, first_->next));
    current_ = nullptr;
    handedOut_ = bytesAllocated_ = 0;
}

} // namespace BoxTree
