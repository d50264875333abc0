// Finding a ray's next crossing of the isosurface.

#include "cdrutils/kd_tree.h"
#include "shaders/ray_data.h"

#include <optional>
#include <utility>

using KUtils::KraelContext;
using KUtils::Ray;
using KUtils::RayFlag;

namespace {

/// Particles may ask not to be shadowed by the liquid that they float in.
bool isIgnoredByShadowRay(const VolumeShader& volume, const KraelContext& context)
{
    // The parent context holds the point being lit; without a parent there is nothing to ask.
    if (!context.ray.flags.has(RayFlag::Shadow) || !context.parent)
        return false;
    const KUtils::GenericPrimitive* lit = context.parent->hit.primitive;
    // The type has to be checked before the cast, since the lit primitive may be of another class.
    return lit && lit->getPrimitiveType() == VolumeShaderKrael::kPrimitiveType &&
           static_cast<const VolumeShaderKrael*>(lit)->ignoresVolume(&volume);
}

/// On the surface itself the field cannot tell the side, but the direction in which the path left it can.
std::optional<Crossing> inheritSide(const void* surface, const KraelContext& context)
{
    // A cell of a cache does not lie on the path that happened to ask for it first.
    const auto lightsCacheCell = [](const KraelContext& link) {
        return link.ray.flags.has(RayFlag::Cached) && !link.parent->ray.flags.has(RayFlag::Cached);
    };
    // Climbs from the ray towards the camera, and the nearest link that started on this surface
    // decides. The loop tests link->parent before the lambda reads it.
    for (const KraelContext* link = &context; link->parent && !lightsCacheCell(*link); link = link->parent) {
        // With a parent normal of (0, 0, 1), a ray going up is outside, so its next crossing
        // enters; one going down is inside, so its next crossing leaves.
        if (link->ray.startObject == surface)
            return dot(link->ray.direction, link->parent->hit.normal) > 0.0f ? Crossing::Entering : Crossing::Leaving;
    }
    return std::nullopt;
}

} // namespace

bool VolumeShaderKrael::startIsosurface(Ray& ray, RayDataTable& table)
{
    const KraelContext& context = *ray.context;
    const float time = context.ray.time;
    const GridRay gridRay =
        GridRay::make(getWorldToGridTransform(time), ray.origin, ray.direction, ray.start, ray.limit());
    if (!gridRay.isFinite() || isIgnoredByShadowRay(*this, context))
        return false;
    RayDataTable::Record data = table.takeRayData(context);
    if (!data)
        return false;

    // Decides the side first, then lets findNextCrossing search for a crossing of that kind. An
    // inherited side takes precedence over sampling the field, where rounding could put the start
    // on either side of the surface.
    const std::optional<Crossing> inherited = inheritSide(asHitObject(), context);
    VolumeSegment& segment = data->segment;
    segment.init(gridRay, this, true);
    segment.isosurface = {
        .step = params.rendstep * segment.inverseDirectionLength, .time = time, .inheritedSide = inherited.has_value()};

    // With an inherited side the field is not sampled here, so the search itself is asked to
    // report whether the ray starts in liquid.
    StartState start = StartState::LeftToSearch;
    if (inherited) {
        data->side = *inherited;
    } else {
        const bool inLiquid = isLiquidAt(gridRay.at(ray.start), time);
        start = inLiquid ? StartState::InLiquid : StartState::OutsideLiquid;
        // `start` speaks of the liquid alone, `side` of the liquid that the cutter keeps. A start
        // in liquid that has been cut away is InLiquid yet Entering. The cutter is asked in its
        // own space, hence the world point rather than the grid point.
        const bool inside = inLiquid && isKeptByCutter(gizmoInverse[0] * ray.at(ray.start), time);
        data->side = inside ? Crossing::Leaving : Crossing::Entering;
    }

    const bool hit = findNextCrossing(ray, *data, start);
    if (hit)
        ray.closest = segment.ray.tEnd;
    table.storeRayData(context, std::move(data), hit);
    return hit;
}

bool VolumeShaderKrael::findNextCrossing(const Ray& ray, RayData& data, StartState start) const
{
    VolumeSegment& segment = data.segment;
    // The record is reused between crossings, and a leftover true would skip the turning of the
    // normal below.
    segment.isosurface.cutterFace = false;

    // InLiquid and Unknown both count as inside. This matters to the cutter alone, which gives up
    // at once when there is neither a crossing nor liquid at the start.
    bool startsInside = start != StartState::OutsideLiquid;
    bool hit =
        searchIsosurface(data, ray.start, ray.limit(), start == StartState::LeftToSearch ? &startsInside : nullptr);
    // The cutter may turn a miss into a hit on one of its faces, or discard a crossing in the part
    // it removes.
    if (gizmoTree)
        hit = processIsosurfaceCutter(data, ray, hit, startsInside);
    if (!hit)
        return false;

    // The normal is made to point out of the liquid: along the ray when leaving, against it when
    // entering. A ray along +x that leaves with a normal of -x gives a negative dot product, so
    // the normal is flipped. Cutter faces arrive already turned. The side is read now because a
    // shadow ray reverses it below for its next crossing.
    const bool leaves = data.side == Crossing::Leaving;
    if (!segment.isosurface.cutterFace && (dot(segment.ray.direction, data.normal) > 0.0f) != leaves)
        data.normal = -data.normal;

    // Only shadow rays go on through the surface; a material spawns new rays for everything else.
    if (ray.context->ray.flags.has(RayFlag::Shadow))
        data.side = opposite(data.side);
    return true;
}

// Overwrites the segment's interval, so a caller that still needs the old one must keep it. On
// success tEnd is the crossing. A null startsInside means that the caller does not need the
// answer.
bool VolumeShaderKrael::searchIsosurface(RayData& data, float from, float to, bool* startsInside) const
{
    VolumeSegment& segment = data.segment;
    segment.ray.t = from;
    segment.ray.tEnd = to;
    return intersectIsosurface(segment.ray, &data.normal, data.side, segment.isosurface.step, Sampler::Default, false,
                               segment.isosurface.time, startsInside);
}

// The box is tested first, so a point outside the grid counts as dry without being sampled. A
// value equal to surflevel is dry as well.
bool VolumeShaderKrael::isLiquidAt(const KUtils::Vector& gridPoint, float time) const
{
    return gridBox.contains(gridPoint) && sampleSlot(gridPoint, ChannelSlot::Surface, time) > params.surflevel;
}

// Without a cutter everything is kept. Otherwise the comparison acts as an exclusive or: inside is
// kept normally, outside when the gizmo is inverted.
bool VolumeShaderKrael::isKeptByCutter(const KUtils::Vector& gizmoPoint, float time) const
{
    return !gizmoTree || gizmoTree->isPointInside(gizmoPoint, time) != flags.has(VolumeFlag::InvertGizmo);
}
