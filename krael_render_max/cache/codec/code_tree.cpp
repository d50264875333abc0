#include "cache/codec/code_tree.h"

namespace CDRUtils {
namespace {

struct LeftPart {
    size_t size;
    uint64_t weight;
};

/// The leading entries whose weight comes nearest to half the total; a tie takes one more.
LeftPart splitInHalf(std::span<const SGSymbol> entries, uint64_t totalWeight)
{
    const uint64_t half = totalWeight / 2;
    uint64_t before = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const uint64_t after = before + entries[i].weight;
        if (after >= half)
            return after - half > half - before ? LeftPart{i, before} : LeftPart{i + 1, after};
        before = after;
    }
    return {entries.size(), totalWeight};
}

/// Loops down the right side, which a hostile table can make as deep as it is long. The recursion to the left is
/// shallow, as the weight halves at least every second level.
bool buildSubtree(std::span<const SGSymbol> entries, uint64_t weight, SGTreeNode* nodes, uint32_t node,
                  uint32_t& nextFree)
{
    while (entries.size() > 1) {
        const LeftPart left = splitInHalf(entries, weight);
        if (left.size == 0 || left.size == entries.size())
            return false;

        const uint32_t firstChild = nextFree;
        nextFree += 2;
        nodes[node] = {0, firstChild};
        if (!buildSubtree(entries.first(left.size), left.weight, nodes, firstChild, nextFree))
            return false;

        entries = entries.subspan(left.size);
        weight -= left.weight;
        node = firstChild + 1;
    }
    nodes[node] = {entries.front().value, 0};
    return true;
}

} // namespace

bool buildTree(std::span<const SGSymbol> entries, SGTreeNode* nodes)
{
    uint64_t totalWeight = 0;
    for (const SGSymbol& entry : entries)
        totalWeight += entry.weight;

    uint32_t nextFree = 1;
    return !entries.empty() && buildSubtree(entries, totalWeight, nodes, 0, nextFree);
}

} // namespace CDRUtils
