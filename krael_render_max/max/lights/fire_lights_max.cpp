/*
 * Presents one node's fire lights to 3ds Max and to the renderer. The renderer gets its interface
 * from GetInterface, has the samplers made for its threads in renderBegin and then calls
 * computeLighting. A 3ds Max material calls Illuminate instead, which runs the same
 * computeLighting with a white diffuse BRDF.
 */
#include "max/lights/fire_lights_max.h"

#include "krael/shade_context.h"
#include "max/conversions.h"
#include "max/lights/diffuse_brdf.h"
#include "volume/volume_shader.h"

FireLightsKraelMax::FireLightsKraelMax(INode* node, const VolumeShader* volume) : ObjLightDesc(node), volume_(volume)
{
    // Four subdivs make 4 * 4 = 16 shadow rays. Settings not named here take their defaults, such
    // as sampled mode and quadratic decay.
    settings = {.cutoff = 1e-6f, .subdivs = 4, .causticSubdivs = 4};
}

void* FireLightsKraelMax::GetInterface(Interface_ID id)
{
    return id == KRenderLight::kInterfaceId ? static_cast<KRenderLight*>(this) : ObjLightDesc::GetInterface(id);
}

bool FireLightsKraelMax::Illuminate(ShadeContext& shadeContext, const Point3&, Color& color, Point3& direction,
                                    float& dotNL, float& diffuseCoefficient)
{
    constexpr float kLeastCosine = 0.0001f;

    const KUtils::KraelShadeContext* kraelShadeContext = KUtils::KraelShadeContext::from(shadeContext);
    if (!kraelShadeContext)
        return false;
    KUtils::KraelContext& context = kraelShadeContext->getKraelContext();

    // The colour holds the cosine of each light already, so the material must not apply one of its own.
    const KUtils::Vector towardsNode = normalizeOrZero(toVector(LightPosition()) - context.hit.point);
    direction = shadeContext.VectorFrom(toPoint3(towardsNode), RefFrame::World);
    dotNL = std::clamp(dot(context.hit.normal, towardsNode), kLeastCosine, 1.0f);
    diffuseCoefficient = 1.0f;

    KUtils::DiffuseBRDF white;
    white.softens = context.settings().multipleImportance;
    color = toMaxColor(computeLighting(context, white, false));
    return true;
}

void FireLightsKraelMax::allocShadowSamplers(const KUtils::KraelCore* core)
{
    if (core && core->settings)
        allocSamplers(core->settings->threadCount);
}

bool FireLightsKraelMax::affects(const KUtils::KraelContext& context) const
{
    // With selfShadowLights on, only points inside the fire's own volume go unlit; surfaces and
    // other volumes still receive the light.
    return !noLights && volume_ && !(volume_->params.selfShadowLights && context.currentVolume() == volume_);
}
