/*
 * Scatters light evenly in all directions at a point of a volume, and keeps a tally of the light
 * lost to shadows. For each light, `eval` returns the scattered share and adds the shadowed part
 * to `pendingShadow_`; `scaleResult` then weights that sum, and `lightEvaluated` moves it into
 * `shadow`, so the three must run in this order. For indirect light, `spawnContext` makes the
 * context that `sampleDirection` then gives a direction and a range. The derived class reports the
 * point as half transparent instead.
 */
#include "shaders/white_brdf.h"

#include <cmath>
#include <utility>

using KUtils::BRDFComponent;
using KUtils::Color;
using KUtils::kBlack;
using KUtils::KraelContext;
using KUtils::RayFlag;
using KUtils::Vector;

Color VolumeShaderKrael::MyWhiteBRDF::diffuseResponse(Color& weight)
{
    return filter * std::exchange(weight, kBlack);
}

Color VolumeShaderKrael::MyWhiteBRDF::eval(const KraelContext& context, const Vector& lightDirection,
                                           Color& shadowedLight, Color& unshadowedLight, float softening,
                                           KUtils::Flags<BRDFComponent> components)
{
    if (context.hitKind != KUtils::HitKind::Volume && dot(lightDirection, context.hit.normal) < 0.0f)
        return kBlack;

    // Both lights are taken out of the caller's variables, which are left black even when the
    // diffuse component was not asked for.
    const Color light = std::exchange(shadowedLight, kBlack);
    const Color unshadowed = std::exchange(unshadowedLight, kBlack);
    if (samples && components.has(BRDFComponent::Specular))
        (void)samples->append({light, lightDirection * light.sum()}); // Without memory a highlight goes missing.
    if (!components.has(BRDFComponent::Diffuse))
        return kBlack;

    const KUtils::RenderSettings& settings = context.settings();
    float scatter = settings.globalIllumination ? scatterWithGI : scatterWithoutGI;
    // `softening` serves as the light's density, and 0.25 is the square of the reported 0.5. A
    // value of 0.5 thus halves the result, and 1 keeps 1 / 1.25 = 0.8 of it.
    if (settings.multipleImportance) // The power heuristic, against the density that `sampleDirection` reports.
        scatter *= KUtils::sqr(softening) / (KUtils::sqr(softening) + 0.25f);
    pendingShadow_ += (unshadowed - light) * scatter;
    return light * scatter * filter;
}

void VolumeShaderKrael::MyWhiteBRDF::scaleResult(float weight)
{
    if (gathersShadow)
        pendingShadow_ *= weight;
}

void VolumeShaderKrael::MyWhiteBRDF::lightEvaluated(bool)
{
    if (gathersShadow)
        shadow += std::exchange(pendingShadow_, kBlack);
}

KraelContext* VolumeShaderKrael::MyWhiteBRDF::spawnContext(KraelContext& context, KUtils::ScatterKind kind)
{
    if (kind != KUtils::ScatterKind::Diffuse)
        return nullptr;
    KraelContext& spawned = context.spawn(filter, {RayFlag::Secondary, RayFlag::Diffuse, RayFlag::GI});
    spawned.ray.direction = context.hit.normal;
    return &spawned;
}

float VolumeShaderKrael::MyWhiteBRDF::sampleDirection(const KraelContext& context, KraelContext& spawned, float random)
{
    const float azimuth = 2.0f * KUtils::kPi * getDMCParam(spawned, 1);
    // A cosine spread evenly over -1 to 1 gives directions spread evenly over the sphere. A
    // `random` of 0.25 gives a cosine of -0.5 and a sine of about 0.87; outside 0 to 1 the root
    // would be NaN.
    const float cosine = 2.0f * random - 1.0f;
    const float sine = std::sqrt(1.0f - cosine * cosine);

    spawned.ray.probability = 0.5f;
    setReflectDerivs(spawned, context, {std::cos(azimuth) * sine, std::sin(azimuth) * sine, cosine});
    if (spawned.parent) {
        const KUtils::RenderSettings& settings = context.settings();
        spawned.ray.startObject = spawned.parent->hit.object;
        spawned.ray.start = 0.0f;
        spawned.ray.end = settings.limitGIRayLength ? settings.giRayLength : KUtils::kLargeFloat;
    }
    return 1.0f;
}

void VolumeShaderKrael::MyWhiteBRDF2::traceForward(KraelContext& context, int32_t)
{
    const Color half(0.5f);
    context.result = {.color = kBlack, .transparency = half, .alpha = half, .alphaTransparency = half};
}

Color VolumeShaderKrael::MyWhiteBRDF2::transparency(const KraelContext& context)
{
    // Where there is no coverage, nothing is held back; elsewhere half passes, matching the half
    // weight in `emission`.
    return Color(context.coverage > 0.0f ? 0.5f : 1.0f);
}

Color VolumeShaderKrael::MyWhiteBRDF2::emission(const KraelContext& context)
{
    return context.surfaceColor * context.coverage * 0.5f;
}
