// Describing and shading the hits that `intersect` has reported.

#include "shaders/ray_data.h"
#include "volume/fast_math.h"

#include <utility>

using KUtils::Color;
using KUtils::kBlack;
using KUtils::KraelContext;
using KUtils::kWhite;
using KUtils::RayFlag;
using KUtils::Vector;

namespace {

/// Without a light cache the march leaves the lighting of directly seen samples undone: the renderer may find
/// something nearer and never ask for them.
bool needsDeferredLighting(const VolumeShader& volume, const VolumeSegment& segment,
                           const VolumeShader::Illuminator& illuminator)
{
    constexpr float kDarkest = 1e-6f;
    // A segment less opaque than `skiptransp`, or with an albedo that sums to almost nothing, gets
    // no deferred lighting. Caustics rays get it only where the volume receives caustics.
    return volume.flags.has(VolumeFlag::Diffuse) && !volume.flags.has(VolumeFlag::LightCache) &&
           !illuminator.flags.hasAny({ShadingFlag::IndirectRay, ShadingFlag::SecondaryRay}) &&
           (!illuminator.flags.has(ShadingFlag::CausticsRay) || volume.renderFlags.has(RenderFlag::ReceivesCaustics)) &&
           segment.opacity.mean() >= volume.params.skiptransp &&
           illuminator.renderChannels[RenderElement::Diffuse].sum() > kDarkest;
}

} // namespace

void VolumeShaderKrael::KRGeomGenerator::getSurfaceInfo(const KUtils::Ray& ray, KUtils::SurfaceInfo& surface)
{
    const Vector normal = shader_.getHitNormal(ray);
    const float length = normal.length();
    // A zero normal is replaced by the x axis, as dividing by its length would give NaN.
    const Vector unitNormal = length > 0.0f ? normal / length : Vector(1.0f, 0.0f, 0.0f);
    surface = {.primitive = ray.hitPrimitive,
               .shadeable = &shader_,
               .shadeInstance = &shader_.shadeInstance,
               .shadeData = shader_.shadeData,
               .extraData = extraData,
               .object = ray.hitObject,
               .distance = ray.closest,
               .point = ray.at(ray.closest),
               .normal = unitNormal,
               .geometricNormal = unitNormal,
               .tableIndex = ray.context->tableIndex};
}

// The result need not have unit length, since `getSurfaceInfo` normalises it. With no record, or
// no usable normal in it, the answer points back along the ray.
Vector VolumeShaderKrael::getHitNormal(const KUtils::Ray& ray) const
{
    constexpr float kShortestNormal = 1e-8f;
    const RayData* data = fetchRayData(*ray.context);
    if (!data)
        return -ray.direction;

    if (flags.has(VolumeFlag::Isosurface)) {
        if (data->segment.isosurface.cutterFace)
            return gizmoNormalMatrix[0] * data->normal;
        // Normals go from grid to world by the transposed world-to-grid matrix, which keeps them
        // perpendicular to the surface under uneven scaling. If a cell is 2 units long in x and 1
        // in y, the grid normal (1, 1, 0) becomes (0.5, 1, 0).
        return transpose(getWorldToGridTransform(ray.context->ray.time).m) * data->normal;
    }

    if (data->illuminator.wants(RenderElement::Normal)) {
        const Color& gathered = data->illuminator.renderChannels[RenderElement::Normal];
        if (const Vector normal(gathered.r, gathered.g, gathered.b); normal.length() > kShortestNormal)
            return normal;
    }
    return -ray.direction;
}

void VolumeShaderKrael::shadeHit(KraelContext& context)
{
    if (!acceptsShading(context)) {
        context.result = {};
        return;
    }
    if (flags.has(VolumeFlag::Isosurface)) {
        shadeAsSurface(context);
        return;
    }
    const RayData* data = fetchRayData(context);
    // A ray without a record leaves `context.result` as it was. `shadeSample` relies on this test,
    // as it uses the record without one of its own.
    if (!data)
        return;

    Color alpha = data->segment.opacity;
    Color color = kBlack;
    bindRenderInstance(&context);
    // A shadow ray needs only the opacity, so it skips the lighting and its colour stays black.
    if (!context.ray.flags.has(RayFlag::Shadow)) {
        color = shadeSample(context);
        if (params.gammaMultiplier != 1.0f)
            color = applyColorExponent(color, alpha, params.gammaMultiplier);
        if (flags.has(VolumeFlag::RayBending)) {
            // Weighted by the old alpha, so this has to come before alpha turns white.
            color += traceBentRay(context, transmittanceOf(alpha));
            alpha = kWhite; // What lies behind is in the colour already.
        }
    }

    const Color transparency = transmittanceOf(alpha);
    context.result = {.color = color, .transparency = transparency, .alpha = alpha, .alphaTransparency = transparency};
}

// Lights the sample that the march stopped at, if that was put off, and hands over its elements.
// `segment` and `illuminator` refer into the taken record, which sits on the heap, so rays traced
// by the lighting do not move it when they lengthen the slot list. It goes back only after its
// last use.
Color VolumeShaderKrael::shadeSample(KraelContext& context)
{
    RayDataTable& table = rayDataTables[context.tableIndex];
    RayDataTable::Record data = table.takeRayData(context);
    const VolumeSegment& segment = data->segment;
    IlluminatorKrael& illuminator = data->illuminator;

    Color color = segment.color;
    if (needsDeferredLighting(*this, segment, illuminator)) {
        const Color albedo = illuminator.renderChannels[RenderElement::Diffuse];
        addLighting(false, segment.march.point, illuminator, segment, albedo, color);
    }
    if (!flags.has(VolumeFlag::RayBending)) {
        // Order matters: `endShading` passes on what `addLightSelect` has gathered.
        illuminator.addLightSelect(kWhite);
        illuminator.endShading();
    }
    table.storeRayData(context, std::move(data));
    return color;
}

Color VolumeShaderKrael::traceBentRay(KraelContext& context, const Color& weight) const
{
    const float time = context.ray.time;
    const KUtils::Transform toGrid = getWorldToGridTransform(time);
    Vector direction = normalize(toGrid.m * context.ray.direction);
    // Bending works in grid space on a unit direction, with `rendstep` as its step; the result is
    // turned back into world space for the child ray.
    bendDirection(toGrid * context.hit.point, direction, params.rendstep, time);

    const KUtils::ScopedContext child(context.spawn(weight, RayFlag::Secondary));
    child->ray.aim(context.hit.point, getObjectTransform(time).m * direction, context.hit.object);
    return child->trace() * weight;
}

Color VolumeShaderKrael::traceRay(KraelContext& context, const Vector& origin, const Vector& direction,
                                  const Color& weight, KUtils::RayFlags traceFlags)
{
    if (!flags.has(VolumeFlag::Atmospheric)) { // The renderer has not been told of this hit yet.
        context.setHit({.shadeable = this,
                        .shadeInstance = &shadeInstance,
                        .shadeData = shadeData,
                        .extraData = generator.extraData,
                        .point = origin,
                        .normal = context.ray.direction,
                        .geometricNormal = context.ray.direction},
                       KUtils::HitKind::Volume);
    }

    const KUtils::ScopedContext child(context.spawn(weight, traceFlags));
    bindRenderInstance(&*child);
    // Starting on this volume is what lets `countBouncesOff` recognise the ray later.
    child->ray.aim(origin, direction, asHitObject());
    return child->trace() * weight;
}
