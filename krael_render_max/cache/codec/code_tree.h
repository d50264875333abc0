#pragma once

#include <cstdint>
#include <span>

namespace CDRUtils {

/// An entry of a bit stream's symbol table.
struct SGSymbol {
    uint32_t value;
    uint32_t weight;
};

struct SGTreeNode {
    uint32_t value;      ///< Of a leaf's entry.
    uint32_t firstChild; ///< The child for bit 0, which that for bit 1 follows. 0 in a leaf.

    bool isLeaf() const { return firstChild == 0; }
};

/// Builds the prefix code of `entries` into 2 * entries.size() `nodes`, the root first, by splitting the list where
/// its weight is halved. Files store weights, not codes, so this exact rule is part of the format.
/// False for weights that the rule cannot split, which no encoder writes.
bool buildTree(std::span<const SGSymbol> entries, SGTreeNode* nodes);

/// Calls visit(node index, code, length) for the leaves of a tree, and for the inner nodes at `maxLength`, at most 63,
/// instead of those below. A code's first bit in the stream is its least significant.
template <class Visitor>
void forEachCode(const SGTreeNode* nodes, int maxLength, const Visitor& visit, uint32_t node = 0, uint64_t code = 0,
                 int length = 0)
{
    if (nodes[node].isLeaf() || length == maxLength) {
        visit(node, code, length);
        return;
    }
    for (uint32_t bit = 0; bit < 2; ++bit)
        forEachCode(nodes, maxLength, visit, nodes[node].firstChild + bit, code | uint64_t(bit) << length, length + 1);
}

} // namespace CDRUtils
