#pragma once

#include "kutils/box.h"

#include <cstddef>
#include <cstdint>

class VolumeShaderWrappingBox;

namespace BoxTree {

struct Node;

/// One registered volume. The owner appends these at registration, so the layout is fixed.
struct PrimitiveRecord {
    /// The ray server wants to hear no more of the primitive. Render threads set it, so access it atomically.
    static constexpr uint32_t kDone = 2;

    uint32_t flags;
    VolumeShaderWrappingBox* primitive;
    void* handle; ///< The owner's name for the primitive; without one the ray server is never told of it.
    KUtils::Box box;
};

/// An interior node or a leaf in 64 bits. An even value is a node's address; an odd one is a run of primitive records,
/// with the first index in bits 1 to 31 and the count above.
class NodeRef {
public:
    /// The leaf that holds nothing.
    constexpr NodeRef() = default;
    explicit NodeRef(const Node* node) : bits_(reinterpret_cast<uintptr_t>(node)) {}

    static constexpr NodeRef leaf(int first, int count)
    {
        NodeRef ref;
        ref.bits_ = uint64_t(count) << 32 | uint64_t(first) << 1 | kLeafBit;
        return ref;
    }

    constexpr bool isLeaf() const { return bits_ & kLeafBit; }
    constexpr bool isEmpty() const { return bits_ == kLeafBit; }
    constexpr int first() const { return int(uint32_t(bits_) >> 1); }
    constexpr int count() const { return int(bits_ >> 32); }
    const Node& node() const { return *reinterpret_cast<const Node*>(bits_); }

private:
    static constexpr uint64_t kLeafBit = 1;

    uint64_t bits_ = kLeafBit;
};

/// One cache line holds all that a ray needs to choose between two subtrees.
struct alignas(64) Node {
    NodeRef children[2];
    KUtils::Box boxes[2];
};

static_assert(sizeof(Node) == 64);

/// A subtree that a ray has still to visit: an entry of a traversal stack.
struct PendingNode {
    NodeRef ref;
    float tNear;
};

/// Hands out nodes from slabs of a megabyte, and frees them all at once. It lies inside the tree, whose layout the
/// owner shares, so its fields and those of a block's header keep their order and widths.
class BlockPool {
public:
    static constexpr int kSlotsPerBlock = 16384;
    static constexpr size_t kHeaderSize = 32;      ///< The slots start at the first cache line past the header.
    static constexpr size_t kBlockSize = 0x100060; ///< Room for the header, the alignment and the slots.

    /// The header at the start of each block.
    struct Block {
        Block* next;
        Block* previous;
        int64_t used; ///< Slots handed out.
        Node* slots;
    };

    BlockPool() = default;
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;
    ~BlockPool() { freeAll(); }

    /// The first of `n` <= kSlotsPerBlock consecutive nodes, or null when memory runs out.
    Node* alloc(int n = 1);
    void freeAll();

private:
    static void initBlock(Block& block);

    Block* first_ = nullptr;
    Block* current_ = nullptr;
    int64_t handedOut_ = 0;
    int64_t bytesAllocated_ = 0;
};

/// The values are those of the owner's setting.
enum class BuildMethod : int32_t {
    SurfaceArea = 0,     ///< The best trees; the slowest to build.
    SurfaceAreaFast = 1, ///< The same builder.
    Morton = 2,          ///< Splits along a space-filling curve.
    CentroidMedian = 3,  ///< Halves the longest side.
};

} // namespace BoxTree
