#pragma once

#include "cdrutils/array.h"
#include "volume/box_tree/box_tree_nodes.h"

#include <optional>
#include <span>

namespace BoxTree {

struct Hierarchy {
    NodeRef root;
    int depth = 0; ///< The level of the deepest leaf; the root is at 1.
};

/// Builds a tree of at most `maxDepth` levels, and reorders `records` so that each leaf is a run of them.
/// An unknown method gives an empty tree, and lack of memory none. The Morton method leaves the records' keys in
/// `mortonKeys`, in the records' order.
std::optional<Hierarchy> buildHierarchy(BuildMethod method, std::span<PrimitiveRecord> records, int maxDepth,
                                        BlockPool& pool, CDRUtils::CdrArray<uint64_t>& mortonKeys);

} // namespace BoxTree
