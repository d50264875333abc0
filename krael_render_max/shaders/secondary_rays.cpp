// The rays that the particle shaders send through glass and off their particles.

#include "cdrutils/kd_tree.h"
#include "shaders/illuminator_krael.h"
#include "volume/scoped_restore.h"

#include <algorithm>
#include <cmath>
#include <optional>

using CDRUtils::CdrKDTree;
using KUtils::Color;
using KUtils::KraelContext;
using KUtils::RayFlag;
using KUtils::Vector;

namespace {

// Climbs the parent chain from this context and counts the rays that left `object` by reflection
// or refraction. A camera ray that was reflected and then refracted by the same particles gives 2.
int countBouncesOff(const void* object, const KraelContext& context)
{
    int bounces = 0;
    for (const KraelContext* link = &context; link; link = link->parent)
        bounces +=
            link->ray.startObject == object && link->ray.flags.hasAny({RayFlag::Reflection, RayFlag::Refraction});
    return bounces;
}

/// The point just outside the glass, when the next face that the segment meets leads out of it.
std::optional<Vector> findGlassExit(const GlassQuery& query, const GridRay& ray)
{
    constexpr float kClearance = 1e-4f;
    const KUtils::Transform toMesh = query.time > 0.0f
                                         ? lerp(query.glassTransforms[0], query.glassTransforms[1], query.time)
                                         : query.glassTransforms[0];
    // The direction is transformed but not normalised, so a distance along the mesh ray is the
    // same number along the segment's ray, and `tmax` can be used in `ray.at` below. Starting a
    // little past `ray.t` keeps a face right at the start from being hit.
    CdrKDTree::Ray meshRay(toMesh * ray.origin, toMesh.m * ray.direction, ray.t + kClearance, KUtils::kLargeFloat);
    CdrKDTree::HitKind kind = CdrKDTree::HitKind::Miss;
    if (query.glassTree->traceRay(meshRay, nullptr, query.time, &kind) == CdrKDTree::kNoItem ||
        kind != CdrKDTree::HitKind::Leave)
        return std::nullopt;
    return ray.at(meshRay.tmax + kClearance);
}

Color reflectionWeightOf(const ParticleSurfaceHit& hit, const VolumeShader& volume)
{
    if (!hit.useReflectionMap)
        return Color(hit.reflectionWeight);
    const bool inLiquid = hit.liquid.volume && hit.liquid.frame;
    const Vector point = inLiquid ? hit.liquid.volume->getWorldToGridTransform(0.0f) * hit.point : hit.point;
    return volume.SampleTexture(hit.reflectionMap, point, point).color * hit.reflectionWeight;
}

Vector refractedDirection(const ParticleSurfaceHit& hit, const VolumeSegment& segment)
{
    // The incoming and the reflected direction add up to a vector along the surface.
    const Vector tangent = normalizeOrZero(hit.direction * segment.inverseDirectionLength + hit.reflected);
    return hit.normal * (hit.cosine < 0.0f ? -hit.transmittedCosine : hit.transmittedCosine) +
           tangent * std::sqrt(std::max(hit.transmittedSineSqr, 0.0f));
}

} // namespace

// False means that the segment already has its final colour from beyond the glass; true leaves it
// to be shaded as usual.
bool VolumeShaderKrael::IlluminatorKrael::traceGlass(const GlassQuery& query, VolumeSegment& segment,
                                                     ParticleRayInfo& info)
{
    if (!context_)
        return true;

    // The cast comes first because the base classes have different addresses: `asHitObject` must
    // give the same pointer that `traceRay` aimed with.
    const auto* particles = static_cast<const VolumeShaderKrael*>(query.volume);
    info = {.causticsRay = context_->ray.flags.has(RayFlag::Photon),
            .particleDepth = particles ? countBouncesOff(particles->asHitObject(), *context_) : 0,
            .weight = context_->ray.weight.maxComponent()};
    if (!query.useGlass || !query.glassTree || !segment.wantsColor() || context_->media.count != 1)
        return true;

    const std::optional<Vector> exit = findGlassExit(query, segment.ray);
    const ParticleLiquid& liquid = query.liquid;
    if (!exit || (liquid.volume && liquid.volume->isPointInside(liquid.frame, *exit + query.sceneOffset, query.time)))
        return true;

    // Declared before the child context, so the count is restored only after the child is gone:
    // destructors run in reverse order.
    const ScopedRestore outsideGlass(context_->media.count, 0);
    const KUtils::ScopedContext beyond(context_->spawn(KUtils::kWhite, RayFlag::Secondary));
    beyond->ray.aim(*exit, segment.ray.direction, nullptr);
    segment.color = beyond->trace();
    segment.opacity = KUtils::kWhite;
    segment.flags.set(SegmentFlag::Finished);
    return false;
}

bool VolumeShaderKrael::IlluminatorKrael::traceReflectRefract(const ParticleSurfaceHit& hit, VolumeSegment& segment,
                                                              ParticleSurfaceRays& rays)
{
    if (!context_ || !volume || flags.has(ShadingFlag::SecondaryRay) || hit.skip)
        return false;

    constexpr float kClearance = 0.001f;
    constexpr float kFaintestReflection = 0.001f;
    // Points to the side the ray came from, as a negative cosine means that it travels against the
    // normal. Reflection starts on that side and refraction on the other, so that neither meets
    // again the surface it leaves.
    const Vector towardsRay = hit.normal * (hit.cosine < 0.0f ? kClearance : -kClearance);
    const float rayWeight = context_->ray.weight.maxComponent();

    // Tests the plain weight before the map is sampled, so a ray that is already too faint costs
    // no texture lookup.
    if (hit.depth < hit.maxDepth && hit.minWeight < hit.reflectionWeight * rayWeight) {
        const Color weight = reflectionWeightOf(hit, *volume);
        rays.noReflection = false;
        rays.reflection = weight.sum() > kFaintestReflection
                              ? shader().traceRay(*context_, hit.point + towardsRay, hit.reflected, weight,
                                                  {RayFlag::Secondary, RayFlag::Reflection})
                              : KUtils::kBlack;
    }

    const float transmitted = (1.0f - hit.reflectance) * hit.transmissionWeight;
    // Refraction may go one level deeper than reflection: with `maxDepth` 3, a hit at depth 3
    // still refracts but no longer reflects.
    if (hit.refracts && hit.depth - 1 < hit.maxDepth && transmitted > 0.0f && hit.minWeight < transmitted * rayWeight) {
        rays.refraction = shader().traceRay(*context_, hit.point - towardsRay, refractedDirection(hit, segment),
                                            Color(transmitted), {RayFlag::Secondary, RayFlag::Refraction});
        rays.refracted = true;
        segment.opacity = KUtils::kWhite; // What lies behind is in the refraction.
    }
    return true;
}
