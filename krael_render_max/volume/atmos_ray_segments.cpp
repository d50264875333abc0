// Cutting a ray into segments.

#include "volume/atmos_ray.h"
#include "volume/box_tree/box_tree.h"
#include "volume/gizmo_walk.h"
#include "volume/shade_atmos_ray.h"

#include <cmath>

using KUtils::Vector;

namespace {

/// With more volumes than this, a ray is likely to be opaque long before it has met all that it crosses.
constexpr size_t kMaxVolumesForFullQuery = 1024;

constexpr double kShortestRay = 1e-6;

} // namespace

AtmosRay::AtmosRay(Kind kind, VolumeShader::Illuminator& illuminator, float time)
    : kind_(kind), illuminator_(illuminator), time_(time), depth_(illuminator.getRayDepth())
{}

// Call it once per object: the list and `outOfMemory_` are not reset here, so a second call would
// add to the first one's segments.
bool AtmosRay::BuildSegments(std::span<VolumeShader* const> volumes, VolumeShaderBoxTree* boxTree, const Vector& start,
                             const Vector& end)
{
    // In double, because rays that meet nothing end so far away that the square overflows a float.
    const Vector span = end - start;
    const double exactLength =
        std::sqrt(KUtils::sqr<double>(span.x) + KUtils::sqr<double>(span.y) + KUtils::sqr<double>(span.z));
    // Written as a negated range so that a NaN length is rejected too. The lower bound protects
    // the division below, the upper one the conversion to float.
    if (!(exactLength >= kShortestRay && exactLength <= std::numeric_limits<float>::max()))
        return false;
    const float length = float(exactLength);
    origin_ = start;
    // With a unit direction, positions along the ray are world distances from its origin. That
    // makes them comparable between volumes whose grids differ in scale, which the sorting in
    // `addSegment` relies on.
    direction_ = span / length;

    if (boxTree && boxTree->enabled && volumes.size() > kMaxVolumesWithoutBoxTree) {
        addTreeHits(*boxTree, volumes.size(), length);
    } else {
        for (VolumeShader* volume : volumes) {
            GridRay ray = GridRay::make(volume->getWorldToGridTransform(time_), origin_, direction_, 0.0f, length);
            if (ray.clipTo(volume->gridBox))
                addVolume(*volume, ray);
        }
    }

    // A partial list would silently lack a volume, so none is reported at all.
    if (outOfMemory_) {
        segments_ = nullptr;
        segmentCount_ = 0;
    }
    return segmentCount_ > 0;
}

void AtmosRay::addTreeHits(VolumeShaderBoxTree& boxTree, size_t volumeCount, float length)
{
    const auto query = volumeCount > kMaxVolumesForFullQuery ? &VolumeShaderBoxTree::findNearestIntersected
                                                             : &VolumeShaderBoxTree::findIntersected;
    int count = 0;
    const auto* const hits = (boxTree.*query)(count, origin_, direction_, 0.0f, length, illuminator_.threadIndex);
    // Hits from a tree that has failed are dropped, unless it is set to preallocate.
    if (!hits || (boxTree.hasFailed() && !boxTree.preallocate))
        return;
    for (const VolumeShaderBBoxIntersectEntry& hit : std::span(hits, count))
        addVolume(*hit.volume, hit.ray);
}

void AtmosRay::addVolume(VolumeShader& volume, const GridRay& ray)
{
    if (volume.renderFlags.hasAny(illuminator_.rayTypeBits) ||
        (kind_ == Kind::AlphaOnly && volume.renderFlags.has(RenderFlag::CastsNoShadows)))
        return;

    // The flags are read after the volume is set, since `OwnVolume` concerns the volume at hand;
    // `isLit` reads them later for the same one. `startsInVolume_` is updated before the next
    // test, so a volume that is then left out still counts.
    illuminator_.setVolume(&volume);
    const ShadingFlags flags = illuminator_.flags;
    startsInVolume_ |= flags.has(ShadingFlag::OwnVolume);
    if (flags.has(ShadingFlag::IndirectRay) && !flags.has(ShadingFlag::PrepassRay) &&
        !volume.renderFlags.has(RenderFlag::GeneratesGI))
        return;

    if (!volume.gizmoTree)
        return addSegment(volume, ray);

    GizmoWalk walk(volume, origin_, direction_, {ray.t, ray.tEnd}, time_);
    // Each piece keeps the ray's origin and direction and narrows only its range, so gaps between
    // pieces get no segment and the positions stay comparable.
    while (const std::optional<GizmoWalk::Piece> piece = walk.next()) {
        GridRay cut = ray;
        cut.t = piece->start;
        cut.tEnd = piece->end;
        addSegment(volume, cut);
    }
}

/// Beyond its bounce limit a volume still blocks light, but gives none.
bool AtmosRay::isLit(const VolumeShader& volume) const
{
    const ShadingFlags flags = illuminator_.flags;
    if (!flags.has(ShadingFlag::SecondaryRay) || flags.has(ShadingFlag::PrepassRay))
        return true;
    // With `bounces` at 2, a secondary ray of depth 2 still gets light from the volume and one of
    // depth 3 does not.
    return volume.renderFlags.has(RenderFlag::GeneratesGI) && depth_ <= volume.params.bounces;
}

void AtmosRay::addSegment(VolumeShader& volume, const GridRay& ray)
{
    VolumeSegment* const segment = pool_.alloc(1);
    if (!segment) {
        outOfMemory_ = true;
        return;
    }
    segment->init(ray, &volume, false);
    segment->flags.set(SegmentFlag::Probabilistic, kind_ == Kind::ProbabilisticColor);

    // `link` points at the pointer to be replaced, so the head of the list needs no case of its
    // own. A shadow ray's segment goes straight to the front.
    VolumeSegment** link = &segments_;
    if (kind_ != Kind::AlphaOnly) { // Transmittances multiply in any order, so shadows need no sorting.
        segment->flags.set(SegmentFlag::Color, isLit(volume));
        // Passing equal starts keeps volumes that begin together in the order they were added.
        // `marchInOrder` needs the sorting, because it takes the next segment's start as the limit
        // up to which it may march the active ones.
        while (*link && (*link)->ray.t <= ray.t)
            link = &(*link)->next;
    }
    segment->next = std::exchange(*link, segment);
    ++segmentCount_;
}
