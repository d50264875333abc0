// The queries of CdrKDTree around a point.

#include "cdrutils/kd_tree.h"

namespace CDRUtils {

using KUtils::Vector;

/// Keeps the k nearest items seen so far, and shrinks the search radius to the farthest of them.
class CdrKDTree::NearestQuery {
public:
    NearestQuery(const CdrKDTree& tree, const Vector& point, PT* results, int k, float maxDistance,
                 TraverseControl* control)
        : tree_(tree), point_(point), results_(results), k_(k), control_(control),
          radiusSquared_(KUtils::sqr(maxDistance))
    {}

    template <class Node>
    void findKNearest(const Node& node)
    {
        if (node.isLeaf())
            return testItems(node);

        const float distances[] = {boxDistanceSquared(node.child(0).bounds, point_),
                                   boxDistanceSquared(node.child(1).bounds, point_)};
        const int nearSide = distances[1] < distances[0];
        if (distances[nearSide] <= radiusSquared_)
            findKNearest(node.child(nearSide));
        if (distances[1 - nearSide] <= radiusSquared_)
            findKNearest(node.child(1 - nearSide));
    }

    int found() const { return found_; }

private:
    /// Holds a whole leaf of a point tree.
    static constexpr int kBatchSize = 32;

    /// Measures a batch of items before it looks at any result. The items lie all over memory, and with no branch
    /// waiting for a distance the processor fetches them side by side.
    void testItems(const KDNode& leaf)
    {
        for (int first = 0; first < leaf.itemCount; first += kBatchSize) {
            PT batch[kBatchSize];
            int count = 0;
            for (const int item : leaf.itemList().subspan(first, std::min(kBatchSize, leaf.itemCount - first))) {
                if (!control_ || !control_->skipItem(item))
                    batch[count++] = {item, tree_.dist2(item, point_)};
            }
            for (const PT& candidate : std::span(batch, count)) {
                if (candidate.distSq <= radiusSquared_ && !isListed(candidate.item))
                    insert(candidate);
            }
        }
    }

    /// An item that straddles a split comes up in several leaves. Points never do.
    bool isListed(int item) const
    {
        return tree_.kind_ != TreeKind::Points &&
               std::any_of(results_, results_ + found_, [item](const PT& entry) { return entry.item == item; });
    }

    void insert(const PT& candidate)
    {
        results_[found_ < k_ ? found_++ : farthest_] = candidate;
        if (found_ < k_)
            return;

        int farthest = 0;
        float greatest = results_[0].distSq;
        for (int i = 1; i < k_; ++i) {
            farthest = results_[i].distSq > greatest ? i : farthest;
            greatest = std::max(greatest, results_[i].distSq);
        }
        farthest_ = farthest;
        radiusSquared_ = greatest;
    }

    const CdrKDTree& tree_;
    const Vector point_;
    PT* const results_;
    const int k_;
    TraverseControl* const control_;
    float radiusSquared_;
    int found_ = 0;
    int farthest_ = 0; ///< Known once the table is full; the first among equals.
};

int CdrKDTree::findNearest(const Vector& point, PT* results, int k, float maxDistance, TraverseControl* control) const
{
    if (k < 1)
        return 0;
    NearestQuery query(*this, point, results, k, maxDistance, control);
    withRoot([&](const auto& root) { query.findKNearest(root); });
    return query.found();
}

std::span<const int32_t> CdrKDTree::findLeaf(const Vector& point) const
{
    return withRoot([&](const auto& root) {
        const auto* node = &root;
        while (!node->isLeaf())
            node = &node->child(node->sideOf(point));
        return node->itemList();
    });
}

} // namespace CDRUtils
