/*
 * Answers questions about the volume's place and motion from two sources: transform pairs that
 * `setTransforms` works out in advance, and the hit that the context carries. The pairs are a
 * snapshot, so a later change of the grid's size or transform shows only after another call.
 * `getHitVelocity` and `getSurfacePoint` instead ask the volume itself, at the context's time.
 */
#include "shaders/ray_data.h"
#include "shaders/volume_shader_krael.h"

#include <cmath>

using KUtils::KraelContext;
using KUtils::Transform;
using KUtils::Vector;

namespace {

Transform inverseOrZero(const Transform& transform)
{
    const Transform inverted = inverse(transform);
    // Keeps infinities and NaN out of the stored pairs when a transform cannot be inverted, as
    // with a grid of no thickness.
    return inverted.isFinite() ? inverted : Transform{};
}

} // namespace

VolumeShaderKrael::ShadeInst::ShadeInst(const VolumeShaderKrael& shader) : shader_(shader)
{
    // Runs while the volume is still constructing its members, so the calls back into it may use
    // only what its base classes hold, such as `getObjectTransform` and `gridSize`.
    setTransforms(Transform::identity(), Transform::identity());
}

void VolumeShaderKrael::ShadeInst::setTransforms(const Transform& atOpen, const Transform& atClose)
{
    transforms.objectToWorld = {atOpen, atClose};
    for (const int end : {0, 1}) {
        transforms.worldToObject[end] = inverseOrZero(transforms.objectToWorld[end]);
        // Scaling acts first: in a grid of 10 x 20 x 30 cells the local point (0.5, 0.5, 0.5)
        // becomes (5, 10, 15) before the object transform places it in the world.
        transforms.localToWorld[end] =
            shader_.getObjectTransform(float(end)) * Transform::scaling(shader_.gridSize.toVector());
        transforms.worldToLocal[end] = inverseOrZero(transforms.localToWorld[end]);
    }
}

PluginInterface* VolumeShaderKrael::ShadeInst::getInterface(InterfaceID id)
{
    switch (id) {
    case DefaultKraelShadeInstance::kID:
        return static_cast<DefaultKraelShadeInstance*>(this);
    case ObjectShadeInstance::kID:
        return static_cast<ObjectShadeInstance*>(this);
    case ReferencedSurface::kID:
        return static_cast<ReferencedSurface*>(this);
    default:
        return PluginBase::getInterface(id);
    }
}

Vector VolumeShaderKrael::ShadeInst::getHitPoint(const KraelContext& context) const
{
    return context.hit.point;
}

Vector VolumeShaderKrael::ShadeInst::getShadingNormal(const KraelContext& context) const
{
    return context.hit.normal;
}

KUtils::Color VolumeShaderKrael::ShadeInst::getContextColor(const KraelContext& context) const
{
    return context.surfaceColor;
}

Vector VolumeShaderKrael::ShadeInst::getGeometricNormal(const KraelContext& context) const
{
    return context.hit.geometricNormal;
}

Vector VolumeShaderKrael::ShadeInst::getObjectPoint(const KraelContext& context) const
{
    return transforms.worldToObject[0] * context.hit.point;
}

Vector VolumeShaderKrael::ShadeInst::worldToLocalVector(const KraelContext&, const Vector& vector) const
{
    return transforms.worldToLocal[0].m * vector;
}

Vector VolumeShaderKrael::ShadeInst::worldToLocalPoint(const KraelContext& context, const Vector& point) const
{
    return lerp(transforms.worldToLocal[0], transforms.worldToLocal[1], context.ray.time) * point;
}

Vector VolumeShaderKrael::ShadeInst::localToWorldVector(const KraelContext&, const Vector& vector) const
{
    return transforms.localToWorld[0].m * vector;
}

Vector VolumeShaderKrael::ShadeInst::localToWorldPoint(const KraelContext&, const Vector& point) const
{
    return transforms.localToWorld[0] * point;
}

Vector VolumeShaderKrael::ShadeInst::getHitVelocity(const KraelContext& context) const
{
    if (shader_.particleTreeBuilt) {
        // With a particle tree the velocity comes from the ray's record, and is zero when there is
        // no record or it holds none.
        const RayData* data = shader_.fetchRayData(context);
        return data && data->segment.flags.has(SegmentFlag::HasVelocity) ? data->segment.velocity : Vector{};
    }

    const float time = context.ray.time;
    const Vector gridPoint = shader_.getWorldToGridTransform(time) * context.hit.point;
    const Vector ofGrid = shader_.motionTranslation + shader_.motionRotation * gridPoint;
    const Vector ofFluid = shader_.getObjectTransform(time).m * shader_.getVelocity(gridPoint);
    // Only the fluid's part is multiplied by the time step: a velocity of 4 at a step of 0.5 adds
    // 2 to the grid's own motion.
    return ofGrid + ofFluid * shader_.params.timeStep;
}

Vector VolumeShaderKrael::ShadeInst::getWorldPoint(const KraelContext& context) const
{
    return context.hit.point;
}

Vector VolumeShaderKrael::ShadeInst::getSurfacePoint(const KraelContext& context) const
{
    constexpr float kNegligible = 1e-6f;
    const KUtils::SurfaceInfo& hit = context.hit;
    const float bias = shader_.params.bias;
    // Written as a negated test so that a NaN bias or normal also returns the point unmoved.
    if (!(std::abs(bias) > kNegligible && hit.normal.length() > kNegligible))
        return hit.point;

    // Normalising in grid space makes `bias` count cells: with cells 0.5 wide, a bias of 2 moves
    // the point 1 world unit against the normal.
    const Vector gridNormal = normalizeOrZero(shader_.getWorldToGridTransform(context.ray.time).m * hit.normal);
    return hit.point - shader_.getObjectTransform(context.ray.time).m * (gridNormal * bias);
}
