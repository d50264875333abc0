// The light that reaches a context's hit.

#include "host/renderer/ray_context.h"
#include "kutils/brdf_sampler.h"
#include "kutils/scope_exit.h"

#include <bit>

namespace Krender {

using KUtils::Color;
using KUtils::kBlack;
using KUtils::kWhite;
using KUtils::RayFlag;
using KUtils::Vector;

// Adds the job's own lights and then the plug-in lights to the result. A BSDF without a BRDF
// sampler gets no light here.
void RayContext::evaluateLights(KUtils::BSDFSampler& bsdf)
{
    KUtils::BRDFSampler* brdf = bsdf.getBRDFSampler(false);
    if (!brdf)
        return;
    for (const FrameScene::OwnLight& light : scene_.lights)
        addLight(sampleLight(light, *brdf), light.lightSelects);
    for (const FrameScene::PluginLight& plugin : scene_.pluginLights) {
        // Only GI bounces raise the depth, so camera hits, and what they see by reflection, get
        // the light's full computation.
        addLight(ray.depth > 0 ? sampleLight(*plugin.light, *brdf) : plugin.light->computeLighting(*this, *brdf, false),
                 scene_.pluginLightSelects);
    }
}

/// One sample is enough for indirect light, if the light can give just one.
Color RayContext::sampleLight(KUtils::LightInterface& light, KUtils::BRDFSampler& brdf)
{
    KUtils::LightSampler* sampler = light.newSampler(*this);
    if (!sampler)
        return light.computeLighting(*this, brdf, false);
    KUtils::LightContribution arriving = sampler->eval(*this, nextRandom());
    // The contribution is held by value, so the sampler can be released before the light is
    // scattered.
    light.releaseSampler(*this, sampler);
    return scatter(brdf, arriving.direction, arriving.shadowed, arriving.unshadowed);
}

void RayContext::addLight(const Color& light, uint64_t lightSelects)
{
    result.color += light;
    // Each round adds to the lowest set bit and then clears it: a mask of binary 1010 feeds select
    // 1, then select 3.
    for (; lightSelects != 0; lightSelects &= lightSelects - 1)
        lightSelect.add(std::countr_zero(lightSelects), light * lightSelectMultiplier);
}

Color RayContext::sampleLight(const FrameScene::OwnLight& light, KUtils::BRDFSampler& brdf)
{
    // Directions here point from the hit towards the light, the reverse of the light's own.
    Vector direction = -light.direction;
    float distance = KUtils::kLargeFloat;
    Color unshadowed = light.color;
    if (light.kind == Light::Kind::Point) {
        distance = (light.position - hit.point).length();
        direction = normalizeOrZero(light.position - hit.point);
        // The inverse-square decay starts at the radius: with radius 10, a light at distance 20
        // keeps (10 / 20) squared, a quarter. A radius of 0 means no decay.
        if (light.decayRadius > 0.0f && distance > light.decayRadius)
            unshadowed *= KUtils::sqr(light.decayRadius / distance);
    }
    // Volumes take light from all sides. For surfaces the negated comparison rejects a NaN as well
    // as light from behind.
    if (hitKind == KUtils::HitKind::Surface && !(dot(direction, hit.normal) > 0.0f))
        return kBlack;

    Color shadowed = unshadowed;
    // The direction is zero when a point light sits on the hit itself; there is then no ray to
    // trace.
    if (light.castsShadows && settings().shadows && direction != Vector{}) {
        const KUtils::ScopedContext shadow(spawn(kWhite, RayFlag::Shadow));
        shadow->ray.direction = direction;
        // The direction has unit length, so the ray ends at the light and nothing beyond it casts
        // a shadow.
        shadow->ray.end = distance;
        shadow->trace();
        shadowed *= shadow->result.transparency;
    }
    return scatter(brdf, direction, shadowed, unshadowed);
}

Color RayContext::scatter(KUtils::BRDFSampler& brdf, const Vector& direction, Color shadowed, Color unshadowed)
{
    const Color scattered = brdf.eval(*this, direction, shadowed, unshadowed, KUtils::kLargeFloat,
                                      {KUtils::BRDFComponent::Diffuse, KUtils::BRDFComponent::Specular});
    brdf.lightEvaluated(false);
    return scattered;
}

/// The light from a direction that the hit's own BSDF chooses; nothing when it offers none.
std::optional<Color> RayContext::traceByBSDF()
{
    // A missing primitive or interface passes through as null and ends in an empty result.
    auto* source = findInterface<KUtils::BSDFInterface>(hit.primitive ? hit.primitive->getShadeable() : nullptr);
    KUtils::BSDFSampler* bsdf = source ? source->newBSDF(*this) : nullptr;
    if (!bsdf)
        return std::nullopt;
    // Declared before the bounce, so the bounce is released first and the BSDF whose sampler
    // spawned it is deleted last.
    const KUtils::ScopeExit giveBack([&] { source->deleteBSDF(*this, bsdf); });

    KUtils::BRDFSampler* brdf = bsdf->getBRDFSampler(false);
    KraelContext* spawned = brdf ? brdf->spawnContext(*this, KUtils::ScatterKind::Diffuse) : nullptr;
    if (!spawned)
        return std::nullopt;
    const KUtils::ScopedContext bounce(*spawned);
    const float weight = brdf->sampleDirection(*this, *bounce, bounce->nextRandom());
    // A weight of zero gives black, not an empty result, so getIrradiance does not trace another
    // ray in its place.
    return weight > 0.0f ? bounce->trace() * weight : kBlack;
}

/// One ray: the samples of the pixel do the averaging.
Color RayContext::getIrradiance()
{
    // With giBounces at 2, hits at depths 0 and 1 send a ray on and a hit at depth 2 returns
    // black; with 0 there is no indirect light at all.
    if (ray.depth >= job().giBounces || ray.flags.has(RayFlag::NoGI))
        return kBlack;
    if (const std::optional<Color> light = hitKind == KUtils::HitKind::Volume ? traceByBSDF() : std::nullopt)
        return *light;

    const KUtils::ScopedContext bounce(spawn(kWhite, {RayFlag::GI, RayFlag::Diffuse}));
    // Drawn in a statement of its own, because C++ does not fix the order in which arguments are
    // evaluated and the two numbers could change places.
    const float u = bounce->nextRandom();
    const Vector anywhere = KUtils::pointOnUnitSphere(u, bounce->nextRandom());

    // Seen from a point on it, a sphere's points are spread like the cosine.
    const Vector direction = hitKind == KUtils::HitKind::Volume ? anywhere : normalizeOrZero(hit.normal + anywhere);
    // A point opposite the normal cancels it to zero, which is no direction to trace.
    bounce->ray.direction = direction == Vector{} ? hit.normal : direction;
    return bounce->trace();
}

} // namespace Krender
