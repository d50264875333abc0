// The queries of CdrKDTree that follow a ray.

#include "cdrutils/kd_tree.h"
#include "cdrutils/kd_tree_clip.h"

#include <xmmintrin.h>

namespace CDRUtils {

using KUtils::Vector;

/// Finds the nearest hit, visiting the cells along the ray from front to back.
class CdrKDTree::RayQuery {
public:
    RayQuery(const CdrKDTree& tree, Ray& ray, TraverseControl* control, float time)
        : tree_(tree), ray_(ray), clipper_(ray), control_(control), time_(time), start_(ray.at(ray.tmin))
    {}

    template <class Node>
    void traceRay(const Node& node)
    {
        // A query waits mostly for memory: each node and item list is fetched while the box test runs.
        if (node.isLeaf())
            _mm_prefetch(reinterpret_cast<const char*>(node.items), _MM_HINT_T0);
        if (!clipper_.clipRay(node.bounds))
            return;
        if (node.isLeaf())
            return testItems(node);

        const char* const children = reinterpret_cast<const char*>(&node.child(0)); // Both, side by side.
        for (size_t offset = 0; offset < 2 * sizeof(Node); offset += kCacheLine)
            _mm_prefetch(children + offset, _MM_HINT_T0);
        _mm_prefetch(children + 2 * sizeof(Node) - 1, _MM_HINT_T0); // The pair need not start on a line.
        const int nearSide = node.sideOf(start_);
        const bool crosses = node.sideOf(ray_.at(ray_.tmax)) != nearSide;
        traceRay(node.child(nearSide));
        if (crosses && node.crossing(ray_) < ray_.tmax)
            traceRay(node.child(1 - nearSide));
    }

    int hitItem = kNoItem;
    HitKind hitKind = HitKind::Miss;

private:
    static constexpr size_t kCacheLine = 64;

    void testItems(const KDNode& leaf)
    {
        forEachTestedItem(leaf, control_, [this](int item) { testItem(item); });
    }

    void testItem(int item)
    {
        const float previousEnd = ray_.tmax;
        const HitKind kind = tree_.intersect(item, ray_, time_);
        if (kind == HitKind::Miss)
            return;
        if (control_ && control_->accept(item, ray_.tmax, kind)) {
            ray_.tmax = previousEnd;
        } else {
            hitItem = item;
            hitKind = kind;
        }
    }

    const CdrKDTree& tree_;
    Ray& ray_;
    const RayClipper clipper_;
    TraverseControl* const control_;
    const float time_;
    const Vector start_;
};

int CdrKDTree::traceRay(Ray& ray, TraverseControl* control, float time, HitKind* kind) const
{
    RayQuery query(*this, ray, control, time);
    withRoot([&](const auto& root) { query.traceRay(root); });
    if (kind && query.hitItem != kNoItem)
        *kind = query.hitKind;
    return query.hitItem;
}

bool CdrKDTree::isPointInside(const Vector& point, float time) const
{
    Ray upwards(point, {0.0f, 0.0f, 1.0f}, 0.0f, KUtils::kLargeFloat);
    HitKind kind = HitKind::Miss;
    traceRay(upwards, nullptr, time, &kind);
    return kind == HitKind::Leave;
}

} // namespace CDRUtils
