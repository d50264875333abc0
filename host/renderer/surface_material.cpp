/*
 * Shades a hit by splitting the light between a mirror, glass and a Lambert surface. The mirror
 * takes its share first, glass takes its share of the rest, and the diffuse part gets what
 * remains. `shadeDiffuse` gathers lights and global illumination through a `LambertBRDF`, while
 * `shadeSpecular` traces further rays, which come back to `shadeHit` at the next surface until the
 * depth or weight limit stops them. Shadow rays skip all that and only learn how much light
 * passes.
 */
#include "host/renderer/surface_material.h"

#include "host/renderer/ray_context.h"
#include "max/conversions.h"
#include "maxsdk/node.h"

#include <cmath>
#include <utility>

namespace Krender {

using KUtils::Color;
using KUtils::kBlack;
using KUtils::KraelContext;
using KUtils::RayFlag;
using KUtils::RenderElementType;
using KUtils::Vector;

namespace {

/// A `SurfaceMaterial` that nodes can reference.
class SceneMaterial final : public Mtl, public SurfaceMaterial {
public:
    static constexpr Class_ID kClassId{0x4b724d74, 0x1};

    explicit SceneMaterial(const Material& material) : SurfaceMaterial(material)
    {
        // The pointer copied from the description is not yet a registered reference. It is cleared
        // first, so that `ReplaceReference` starts from an empty slot and stores the map through
        // `SetReference`.
        ReplaceReference(0, std::exchange(material_.diffuseMap, nullptr));
    }

    Class_ID ClassID() override { return kClassId; }
    void* GetInterface(uint32_t id) override
    {
        // The cast matters: the caller gets a `void*`, which must point at the `KraelMaterial`
        // base and not at the start of the whole object.
        return id == KraelMaterial::kID ? static_cast<KraelMaterial*>(this) : nullptr;
    }

    void Update(TimeValue t, Interval& validity) override
    {
        // The map must be brought to the frame's time before `shadeDiffuse` evaluates it.
        // `SceneDriver::addNode` makes this call.
        if (material_.diffuseMap)
            material_.diffuseMap->Update(t, validity);
    }

    int NumRefs() override { return 1; }
    ReferenceTarget* GetReference(int) override { return material_.diffuseMap; }

private:
    void SetReference(int, ReferenceTarget* target) override { material_.diffuseMap = static_cast<Texmap*>(target); }
};

// Answers the light loop for one hit and, on the side, adds up the light lost to shadows. That sum
// leaves out the albedo, which `shadeDiffuse` applies for the shadow element.
class LambertBRDF final : public KUtils::BRDFSampler, public KUtils::BSDFSampler {
public:
    explicit LambertBRDF(const Color& albedo) : albedo_(albedo) {}

    // The weight is used up: it is left black, so nothing remains for a later component to respond
    // to.
    Color diffuseResponse(Color& weight) override { return albedo_ * std::exchange(weight, kBlack); }
    Color lightResponse(Color& weight) override { return diffuseResponse(weight); }
    KUtils::BRDFSampler* getBRDFSampler(bool backSide) override { return backSide ? nullptr : this; }

    Color eval(const KraelContext& context, const Vector& lightDirection, Color& shadowedLight, Color& unshadowedLight,
               float, KUtils::Flags<KUtils::BRDFComponent> components) override
    {
        const float cosine = dot(context.hit.normal, lightDirection);
        // Written as a negation so that a NaN cosine is rejected too.
        if (!components.has(KUtils::BRDFComponent::Diffuse) || !(cosine > 0.0f))
            return kBlack;
        // Must come before the return line, which blackens `shadowedLight`. With 1 unshadowed,
        // 0.25 shadowed and a cosine of 0.5, 0.375 is noted as shadow and the albedo times 0.125
        // is returned.
        pendingShadow_ += (std::exchange(unshadowedLight, kBlack) - shadowedLight) * cosine;
        return diffuseResponse(shadowedLight) * cosine;
    }

    void scaleResult(float weight) override { pendingShadow_ *= weight; }
    // Moving the pending part into the total closes the light, so that `scaleResult` for the next
    // one cannot scale it again.
    void lightEvaluated(bool) override { shadow += std::exchange(pendingShadow_, kBlack); }

    Color shadow = kBlack; ///< The light that shadows have taken away.

private:
    Color albedo_;
    Color pendingShadow_ = kBlack;
};

/// The reflectance of a dielectric for unpolarised light.
float fresnel(float cosIncident, float cosRefracted, float indexRatio)
{
    // `indexRatio` is the index on the incoming side divided by that on the far side. Entering
    // glass of index 1.5 head-on, the ratio is 0.667, both terms have size 0.2, and 4 percent is
    // reflected.
    const float s = (indexRatio * cosIncident - cosRefracted) / (indexRatio * cosIncident + cosRefracted);
    const float p = (cosIncident - indexRatio * cosRefracted) / (cosIncident + indexRatio * cosRefracted);
    return (s * s + p * p) / 2.0f;
}

} // namespace

Mtl* createMaterial(const Material& material)
{
    return new SceneMaterial(material);
}

SurfaceMaterial& SurfaceMaterial::of(INode* node)
{
    static SurfaceMaterial defaultMaterial{Material{}};
    Mtl* material = node ? node->GetMtl() : nullptr;
    // The class is checked before the cast, because a node may carry a material of another
    // plug-in. Such a node is shaded with the shared default.
    if (material && material->ClassID() == SceneMaterial::kClassId)
        return static_cast<SceneMaterial&>(*material);
    return defaultMaterial;
}

PluginInterface* SurfaceMaterial::getInterface(InterfaceID id)
{
    return id == BSDFInterface::kID ? static_cast<BSDFInterface*>(this) : nullptr;
}

void SurfaceMaterial::attenuate(KraelContext& context) const
{
    // Absorption is exponential in the distance: 0.5 per unit over 2 units lets 37 percent
    // through. It multiplies what is there already.
    context.mediumTransmittance *=
        material_.absorption.map([&](float absorption) { return std::exp(-absorption * context.hit.distance); });
}

void SurfaceMaterial::shadeHit(KraelContext& anyContext)
{
    auto& context = static_cast<RayContext&>(anyContext);
    Color color = kBlack;
    Color transparency = kBlack;
    if (context.ray.flags.has(RayFlag::Shadow)) {
        transparency = shadowTransparency();
    } else {
        // With reflection 0.2 and refraction 0.5, the mirror gets 0.2, glass 0.5 of the remaining
        // 0.8, and the diffuse part the other 0.4, so the shares add up to 1.
        color = shadeDiffuse(context, material_.reflection.complement() * material_.refraction.complement());
        color += shadeSpecular(context);
    }
    // Except for shadow rays the transparency stays black, even for glass: `traceRefraction` has
    // already fetched what lies behind, and the compositor would otherwise add it a second time.
    context.result = {color, transparency, transparency.complement(), transparency};
}

Color SurfaceMaterial::shadeDiffuse(RayContext& context, const Color& share) const
{
    Color albedo = material_.diffuse * share;
    if (material_.diffuseMap) {
        HitShadeContext shadeContext(context);
        const AColor texel = material_.diffuseMap->EvalColor(shadeContext);
        albedo *= Color(texel.r, texel.g, texel.b);
    }
    // A pure mirror or clear glass needs no lights, and leaves the diffuse elements unset.
    if (albedo == kBlack)
        return kBlack;

    LambertBRDF brdf(albedo);
    context.result.color = kBlack;
    context.evaluateLights(brdf);
    const Color direct = context.result.color;
    const Color irradiance = context.getIrradiance();
    // The direct light already contains the albedo, through the BRDF; the irradiance does not.
    const Color total = direct + albedo * irradiance;

    if (context.channels) {
        context.setElement(RenderElementType::Diffuse, albedo);
        context.setElement(RenderElementType::Lighting, direct);
        // Raw elements divide the albedo out again: 0.3 over 0.6 gives 0.5. Channels with no
        // albedo become zero.
        context.setElement(RenderElementType::RawLighting, divOrZero(direct, albedo));
        context.setElement(RenderElementType::GI, albedo * irradiance);
        context.setElement(RenderElementType::RawGI, irradiance);
        context.setElement(RenderElementType::TotalLighting, total);
        context.setElement(RenderElementType::RawTotalLighting, divOrZero(total, albedo));
        context.setElement(RenderElementType::Shadow, albedo * brdf.shadow);
        context.setElement(RenderElementType::RawShadow, brdf.shadow);
    }
    return total;
}

Color SurfaceMaterial::shadeSpecular(RayContext& context) const
{
    // Each mirrored or refracted ray is one deeper than its parent, so a limit of 8 allows eight
    // such events in a path, and 0 switches them off.
    if (context.ray.specularDepth >= context.job().maxSpecularDepth)
        return kBlack;

    const Vector& incoming = context.ray.direction;
    // A smoothed normal can point away from the viewer near a silhouette. Turning it keeps the
    // cosine from being negative, as the formulas below expect.
    const Vector normal = dot(incoming, context.hit.normal) < 0.0f ? context.hit.normal : -context.hit.normal;
    const float cosine = -dot(incoming, normal);
    Color reflectance = material_.reflection;
    Color color = kBlack;

    if (isGlass()) {
        const Color glass = shadowTransparency();
        const float ratio = context.hit.backFace ? material_.ior : 1.0f / material_.ior;
        const float cosRefractedSqr = 1.0f - ratio * ratio * (1.0f - cosine * cosine);
        // Stays 1 under total internal reflection. Leaving glass of index 1.33 at a cosine of 0.5,
        // the squared cosine is 1 - 1.77 * 0.75, which is negative, so the whole glass share is
        // mirrored.
        float reflected = 1.0f;
        if (cosRefractedSqr > 0.0f) {
            const float cosRefracted = std::sqrt(cosRefractedSqr);
            reflected = fresnel(cosine, cosRefracted, ratio);
            color = traceRefraction(context, glass * (1.0f - reflected),
                                    incoming * ratio + normal * (ratio * cosine - cosRefracted));
        }
        // The glass's own reflection joins the mirror's, so one ray serves both.
        reflectance += glass * reflected;
    }
    if (reflectance == kBlack)
        return color;

    const KUtils::ScopedContext mirrored(context.spawn(reflectance, RayFlag::Reflection));
    mirrored->ray.direction = normalize(incoming + normal * (2.0f * cosine));
    ++mirrored->ray.specularDepth;
    // `trace` uses the ray's weight to drop negligible rays but does not apply it to the colour,
    // hence the product here.
    const Color reflection = mirrored->trace() * reflectance;
    context.setElement(RenderElementType::Reflection, reflection);
    return color + reflection;
}

Color SurfaceMaterial::traceRefraction(RayContext& context, const Color& weight, const Vector& direction) const
{
    const KUtils::ScopedContext refracted(context.spawn(weight, RayFlag::Refraction));
    // The hit point lies one clearance in front of the face, so two steps back put the start one
    // clearance behind it. Hits on plug-in primitives have a clearance of 0 and stay put.
    refracted->ray.origin -= context.hit.geometricNormal * (2.0f * context.clearance);
    refracted->ray.direction = normalize(direction);
    ++refracted->ray.specularDepth;
    // The media must be right before the trace, which absorbs light by the innermost one. A back
    // face means that the ray is on its way out.
    if (context.hit.backFace)
        refracted->media.leave(*this);
    else
        refracted->media.enter(*this);
    return refracted->trace() * weight;
}

} // namespace Krender
