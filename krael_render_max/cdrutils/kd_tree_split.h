#pragma once

#include "kutils/box.h"

#include <cstdint>
#include <optional>
#include <span>

/// The rules by which a KD tree divides the items of one node. They fix the order in which queries meet the items,
/// and through that the particles that multiplication makes: changing one changes rendered frames.
namespace CDRUtils::KDSplit {

/// The index of the free plane among the axes 0 to 2.
inline constexpr int kPlane = 3;

/// The items of a node: their numbers, and the geometry of all items by number.
template <class Item>
struct ItemList {
    std::span<const int32_t> numbers;
    const Item* geometry;
};

/// What one pass over the items of a node tells.
struct Survey {
    KUtils::Box bounds;
    double mean[3]; ///< Of the items' centres.

    KUtils::Vector meanPoint() const { return {float(mean[0]), float(mean[1]), float(mean[2])}; }
};

/// A split through the mean. An item that straddles it counts on both sides.
struct Split {
    int axis = 0;
    int counts[2] = {};
    float extent = 0.0f;        ///< Of the node, across the split.
    KUtils::Vector normal = {}; ///< With `kPlane`.
};

Survey survey(ItemList<KUtils::Box> items);
Survey survey(ItemList<KUtils::Transform> items);
Survey survey(std::span<const KUtils::Vector> points);

/// The best split of a node whose cell has the size `extent`; none when the items are too few or overlap too much.
std::optional<Split> choose(ItemList<KUtils::Box> items, const Survey& survey, const KUtils::Vector& extent);
std::optional<Split> choose(ItemList<KUtils::Transform> items, const Survey& survey, const KUtils::Vector& extent);

/// Writes the item numbers of each side, in their order, to lists of the sizes `split.counts`.
void distribute(ItemList<KUtils::Box> items, const Survey& survey, const Split& split, int32_t* left, int32_t* right);
void distribute(ItemList<KUtils::Transform> items, const Survey& survey, const Split& split, int32_t* left,
                int32_t* right);

/// The axis on which to split points with these bounds; none when they are too few or as good as coincident.
std::optional<int> choosePointAxis(int count, const KUtils::Box& bounds);

/// Moves the points below `mean` on `axis` to the front, each with its number, and returns how many there are.
int partition(std::span<KUtils::Vector> points, int32_t* numbers, int axis, double mean);

} // namespace CDRUtils::KDSplit
