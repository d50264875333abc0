// Finding a ray's next visible sample.

#include "shaders/enclosing_volumes.h"
#include "shaders/ray_data.h"
#include "volume/fast_math.h"
#include "volume/gizmo_walk.h"

#include <algorithm>
#include <tuple>
#include <utility>

using KUtils::KraelContext;
using KUtils::Ray;
using KUtils::RayFlag;

namespace {

/// In steps: how far short of a surface a march ends, so that its last sample lies in front of it.
constexpr float kEndMargin = 0.01f;

// Converts the margin from cells to ray distance. With a rendstep of 0.5 and an inverse direction
// length of 2, it is 0.01 * 0.5 * 2 = 0.01.
float endMargin(const VolumeSegment& segment)
{
    return kEndMargin * segment.volume->params.rendstep * segment.inverseDirectionLength;
}

// Colour or opacity is enough by itself: glow without opacity counts, and so does black smoke.
bool isStepVisible(const VolumeSegment& segment)
{
    constexpr float kFaintest = 1e-6f;
    return segment.color.sum() >= kFaintest || segment.opacity.sum() >= kFaintest;
}

/// A bent ray is a chain of rays, each starting at the last one's hit. The margin lets that chain end.
bool trimLastBentStep(VolumeSegment& segment)
{
    // A full step or more is left as it is. A shorter rest loses the margin and must still hold
    // twice the margin, or the chain ends. With a rendstep of 1, a rest of 0.5 cells becomes 0.49
    // and is marched, while 0.025 becomes 0.015, below 0.02, and is dropped.
    const float step = segment.volume->params.rendstep;
    const auto cellsLeft = [&] { return (segment.ray.tEnd - segment.ray.t) * segment.directionLength; };
    if (cellsLeft() >= step)
        return true;
    segment.ray.tEnd -= endMargin(segment);
    return cellsLeft() >= 2.0f * kEndMargin * step;
}

/// Moves the march to the first stretch beyond `from` that the cutter keeps. False when the ray ends before that.
bool enterKeptStretch(VolumeShaderKrael::RayData& data, const Ray& ray, float from)
{
    VolumeSegment& segment = data.segment;
    // Written as a negation so that a NaN distance is refused too.
    if (!(from < std::min(data.exitDistance, ray.limit())))
        return false;

    // The walk runs to the volume's exit rather than the ray's limit, because the limit may lie
    // further away when the march is resumed.
    GizmoWalk walk(*segment.volume, ray.origin, ray.direction, {from, data.exitDistance}, ray.context->ray.time);
    std::optional<GizmoWalk::Piece> kept = walk.next();
    while (kept && kept->end - kept->start < 3.0f * endMargin(segment)) // What rounding leaves of the previous one.
        kept = walk.next();
    if (!kept || kept->start > ray.limit())
        return false;

    // stretchEnd keeps the uncut end while the march itself stops at the limit. For a piece from 4
    // to 9 and a limit of 6, tEnd is 6 and stretchEnd 9, which lets resumeMarch go on to 9 later.
    data.stretchEnd = kept->end;
    segment.ray.t = kept->start;
    segment.ray.tEnd = std::min(kept->end, ray.limit());
    segment.flags.clear(SegmentFlag::Finished);
    return true;
}

// Shades the next step, moving on to the cutter's following stretch whenever the current one
// yields nothing. Without a cutter, the first failure is final. Otherwise the search ends when
// enterKeptStretch finds no further stretch before the exit or the limit.
bool takeStep(VolumeShaderKrael::RayData& data, const Ray& ray, bool firstStep)
{
    VolumeShader& volume = *data.segment.volume;
    while (!volume.shade(data.segment, data.illuminator, ray.context->ray.time, firstStep)) {
        if (!volume.gizmoTree || !enterKeptStretch(data, ray, data.stretchEnd))
            return false;
        firstStep = true; // The ray is no longer in the sphere in which the cutter took it.
    }
    return true;
}

} // namespace

int VolumeShaderKrael::intersect(Ray& ray)
{
    const auto table = static_cast<size_t>(ray.context->tableIndex);
    // A negative index becomes a huge one through the cast, so this one comparison covers both
    // ends of the range.
    if (table >= rayDataTables.size() || !intersectVolume(ray, rayDataTables[table]))
        return KUtils::kNoHit;

    ray.hitPrimitive = this;
    ray.hitObject = asHitObject();
    return flags.has(VolumeFlag::Isosurface) ? KUtils::kSurfaceHit : KUtils::kVolumeHit;
}

// The renderer calls this repeatedly for one ray. A context without a record begins a new march or
// search, and a context with one continues from where that record stopped.
bool VolumeShaderKrael::intersectVolume(Ray& ray, RayDataTable& table)
{
    const KraelContext& context = *ray.context;
    if (!flags.has(VolumeFlag::GridSet) || !isVisibleTo(context))
        return false;

    const bool isosurface = flags.has(VolumeFlag::Isosurface);
    if (!table.fetchRayData(context))
        return isosurface ? startIsosurface(ray, table) : startMarch(ray, table);

    // The record leaves the table while it is worked on and goes back even after a miss, since the
    // renderer may ask again.
    RayDataTable::Record data = table.takeRayData(context);
    const bool hit = isosurface ? findNextCrossing(ray, *data, StartState::Unknown) : resumeMarch(ray, *data);
    // A march reports the sample it has reached, at t; a surface search narrows its interval until
    // the crossing is at tEnd.
    if (hit)
        ray.closest = isosurface ? data->segment.ray.tEnd : data->segment.ray.t;
    table.storeRayData(context, std::move(data));
    return hit;
}

bool VolumeShaderKrael::isVisibleTo(const KraelContext& context) const
{
    if (!flags.has(VolumeFlag::Isosurface) && isEnclosureProbe(context))
        return false;

    RenderFlags hiding = IlluminatorKrael::rayTypeBitsOf(context.ray);
    // Shadow and GI rays are added here because rayTypeBitsOf covers camera, reflection and
    // refraction rays only. One matching bit is enough to hide the volume.
    hiding.set(RenderFlag::CastsNoShadows, context.ray.flags.has(RayFlag::Shadow));
    hiding.set(RenderFlag::HiddenFromGI, context.ray.flags.has(RayFlag::GI));
    return !renderFlags.hasAny(hiding);
}

bool VolumeShaderKrael::startMarch(Ray& ray, RayDataTable& table)
{
    KraelContext& context = *ray.context;
    GridRay gridRay = GridRay::make(getWorldToGridTransform(context.ray.time), ray.origin, ray.direction, ray.start,
                                    KUtils::kLargeFloat);
    if (!gridRay.clipTo(gridBox) || !(gridRay.t <= ray.limit()))
        return false;
    RayDataTable::Record data = table.takeRayData(context);
    if (!data)
        return false;

    VolumeSegment& segment = data->segment;
    IlluminatorKrael& illuminator = data->illuminator;
    const bool bends = flags.has(VolumeFlag::RayBending);
    // A bent ray's next link takes over the segment and jitter of its parent's record, so the
    // march continues instead of starting afresh. This copy has to come before segment.init, which
    // sets the new ray on top of it.
    const RayData* previous = bends && context.parent ? table.fetchRayData(*context.parent) : nullptr;
    segment = previous ? previous->segment : VolumeSegment{};
    illuminator.jitter = previous ? previous->illuminator.jitter : 0.0f;

    // Taken before the limit cuts tEnd, so that the record knows where the volume really ends if
    // the limit later moves away.
    data->exitDistance = data->stretchEnd = gridRay.tEnd;
    gridRay.tEnd = std::min(gridRay.tEnd, ray.limit());
    segment.init(gridRay, this, false);
    segment.flags.set(SegmentFlag::Color, !context.ray.flags.has(RayFlag::Shadow));
    segment.continuations = 0;

    // The order matters: init resets the flags, setVolume adds to them, and beginShading follows
    // once both the ray and the volume are bound.
    illuminator.init(context, false);
    illuminator.setVolume(this);
    illuminator.sampleOffset = 0;
    illuminator.beginShading();
    illuminator.transmittance = KUtils::kWhite;
    illuminator.getCameraParams(illuminator.camera);

    // The cutter goes first because it replaces tEnd, which the trimming then shortens. Either one
    // may end the ray before anything is shaded.
    const bool hit = (!gizmoTree || enterKeptStretch(*data, ray, gridRay.t)) &&
                     (!bends || !segment.wantsColor() || trimLastBentStep(segment)) && takeStep(*data, ray, !previous);
    if (hit)
        ray.closest = segment.ray.t;
    table.storeRayData(context, std::move(data), hit);
    return hit;
}

bool VolumeShaderKrael::resumeMarch(const Ray& ray, RayData& data)
{
    VolumeSegment& segment = data.segment;
    if (segment.ray.t > ray.start) // Something nearer was shaded instead, so the sample is still to come.
        return segment.ray.t <= ray.limit() && isStepVisible(segment);
    if (segment.ray.t >= data.exitDistance)
        return false;

    // The limit is taken afresh on each call, as it may have changed since the last one.
    segment.ray.tEnd = std::min(ray.limit() - endMargin(segment), data.stretchEnd);
    data.illuminator.sampleOffset = ++segment.continuations;

    // Everything that a fruitless search must undo. The continuation count is left out, so a
    // repeated attempt gets a new sample offset.
    const std::tuple resumedFrom(segment.ray.t, segment.flags, segment.particles, data.stretchEnd);
    for (float reached = segment.ray.t;; reached = segment.ray.t) {
        data.illuminator.beginSample();
        if (!takeStep(data, ray, false))
            break;
        if (isStepVisible(segment)) {
            data.illuminator.transmittance *= transmittanceOf(segment.opacity);
            return true;
        }
        // A step that made no progress would repeat forever. The negated test also stops on NaN.
        if (!(segment.ray.t > reached))
            break;
    }

    // The renderer may ask again once whatever cut the ray short has turned out to be transparent.
    std::tie(segment.ray.t, segment.flags, segment.particles, data.stretchEnd) = resumedFrom;
    return false;
}
