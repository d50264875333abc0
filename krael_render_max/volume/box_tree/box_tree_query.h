#pragma once

#include "krael/ray.h"
#include "volume/box_tree/box_tree_hit.h"
#include "volume/grid_ray.h"

#include <span>

namespace BoxTree {

/// Narrows [ray.t, ray.tEnd] to the part inside `box`, and tells whether there is one. Errs on the side of a hit.
inline bool clipLoosely(GridRay& ray, const KUtils::Box& box)
{
    constexpr float kTolerance = 1.000001f;
    ray.narrowTo(box);
    return ray.t <= ray.tEnd * kTolerance;
}

/// The hits of one query, in the arrays of the thread that asks. It leaves the mailbox clear for the next.
class HitList {
public:
    using Hit = VolumeShaderBBoxIntersectEntry;

    /// Every hit is clipped to this range, whichever part of it the tree is being searched for.
    const float tNear;
    const float tFar;

    HitList(std::span<Hit> room, std::span<uint64_t> mailbox, float tNear, float tFar)
        : tNear(tNear), tFar(tFar), room_(room), mailbox_(mailbox)
    {}
    HitList(const HitList&) = delete;
    HitList& operator=(const HitList&) = delete;
    ~HitList() { truncate(0); }

    int count() const { return count_; }
    bool isFull() const { return size_t(count_) == room_.size(); }
    bool contains(int id) const { return mailbox_[id >> 6] >> (id & 63) & 1; }

    /// The list must have room, and not yet hold that primitive.
    void add(const Hit& hit);

    /// Forgets the hits from `count` on.
    void truncate(int count);

    /// Keeps `limit` hits at most, giving up the farthest of those from `firstCandidate` on, and returns how many.
    int keepNearest(int firstCandidate, int limit);

private:
    std::span<Hit> room_;
    std::span<uint64_t> mailbox_; ///< One bit for each primitive of the tree.
    int count_ = 0;
};

/// A ray on its way through the tree. [start, end] is the range that the caller asks for.
struct Query : KUtils::Ray {
    GridRay world;           ///< The same ray prepared for slab tests, with the range that is still open.
    HitList* hits = nullptr; ///< Null in a query for any hit.
    int thread = 0;
    void* enteredOwner = nullptr; ///< The ray server was told to enter this, and not yet to leave it.
};

} // namespace BoxTree
