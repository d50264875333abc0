/*
 * Tests a ray against one volume's grid box in grid space, and either closes the query at the
 * first crossing or collects the crossing in its HitList.
 */
#include "volume/box_tree/wrapping_box.h"

#include "volume/box_tree/box_tree_query.h"
#include "volume/volume_shader.h"

namespace {

/// A volume that is only grazed would not get a single sample.
constexpr float kShortestListedCrossing = 1e-6f;

/// A range that starts here crosses no box.
constexpr float kBeyondAllBoxes = 1e17f;

} // namespace

int VolumeShaderWrappingBox::intersect(KUtils::Ray& ray)
{
    auto& query = static_cast<BoxTree::Query&>(ray);
    BoxTree::HitList* const hits = query.hits;

    if (!hits) {
        GridRay inGrid = GridRay::make(worldToGrid, ray.origin, ray.direction, query.world.t, query.world.tEnd);
        if (!BoxTree::clipLoosely(inGrid, volume->gridBox) || !inGrid.isFinite())
            return KUtils::kNoHit;
        // One volume settles a query for any hit. If the traversal goes on behind a volume that is
        // not opaque, its box tests fail on this range and the stack drains.
        query.world.t = kBeyondAllBoxes;
        query.world.tEnd = query.closest = KUtils::kLargeFloat;
    } else if (!hits->isFull()) {
        // A full list skips both the mailbox and the grid box: the next primitive offered ends the
        // search, even one already listed.
        if (hits->contains(id))
            return KUtils::kNoHit;
        // Clips to the whole range of the query, not the current window, so an entry does not
        // depend on which window found it.
        GridRay inGrid = GridRay::make(worldToGrid, ray.origin, ray.direction, hits->tNear, hits->tFar);
        if (inGrid.clipTo(volume->gridBox) && inGrid.tEnd - inGrid.t > kShortestListedCrossing)
            hits->add({volume, this, inGrid});
        return KUtils::kNoHit;
    }

    ray.hitPrimitive = this;
    return KUtils::kSurfaceHit;
}
