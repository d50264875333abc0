#include "volume/box_tree/box_tree_nodes.h"

#include "kutils/memory.h"

#include <new>
#include <utility>

namespace BoxTree {

struct BlockPool::Block {
    static constexpr int kNodeCount = 16384;

    Block* previous;
    int used;

    Node* nodes() { return reinterpret_cast<Node*>(this) + 1; } ///< The header takes up the first slot.
};

Node* BlockPool::alloc()
{
    static_assert(sizeof(Block) <= sizeof(Node) && KUtils::kBlockAlignment % alignof(Node) == 0);
    if (!current_ || current_->used == Block::kNodeCount) {
        void* memory = KUtils::allocAligned((Block::kNodeCount + 1) * sizeof(Node));
        if (!memory)
            return nullptr;
        current_ = new (memory) Block{current_, 0};
    }
    return new (current_->nodes() + current_->used++) Node;
}

void BlockPool::freeAll()
{
    while (current_)
        KUtils::freeAligned(std::exchange(current_, current_->previous));
}

} // namespace BoxTree
