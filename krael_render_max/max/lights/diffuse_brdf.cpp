/*
 * Shades a surface with a diffuse, a mirroring and a transparent part, each given by its own
 * colour. Light arriving from a direction goes through eval(), which builds on diffuseResponse();
 * traceForward() fills in the context's result without the mirror part. For that, spawnContext()
 * first makes the reflected context and sampleDirection() then aims it.
 */
#include "max/lights/diffuse_brdf.h"

#include "krael/context.h"
#include "kutils/render_channel_results.h"

#include <utility>

namespace KUtils {
namespace {

/// The render channel for the normal that a BRDF shades with.
constexpr int kShadingNormalChannel = 131;

constexpr float kFaintestReflection = 1e-10f;

} // namespace

Color DiffuseBRDF::diffuseResponse(Color& weight)
{
    // The result uses the weight as it came in, while the caller's weight is cut to what passes
    // through. With weight 1, diffuse 0.6 and transparency 0.25 it returns 0.6 and leaves 0.25.
    return diffuseColor * std::exchange(weight, weight * transparencyColor);
}

Color DiffuseBRDF::eval(const KraelContext& context, const Vector& lightDirection, Color& shadowedLight,
                        Color& unshadowedLight, float softening, Flags<BRDFComponent> components)
{
    float share =
        components.has(BRDFComponent::Diffuse) ? std::max(dot(context.hit.normal, lightDirection), 0.0f) : 0.0f;
    // With a cosine of 0.5 and a softening of 1 the share becomes 0.5 * 1 / (1 + 1) = 0.25.
    // Requiring a positive share also avoids 0 / 0 when the softening is zero.
    if (softens && share > 0.0f) // The power heuristic, against the density 2 cos θ.
        share *= sqr(softening) / (sqr(2.0f * share) + sqr(softening));
    unshadowedLight *= transparencyColor;
    return diffuseResponse(shadowedLight) * share;
}

void DiffuseBRDF::traceForward(KraelContext& context, int32_t withDiffuse)
{
    context.result = {.color = withDiffuse != 0 ? context.getIrradiance() * diffuseColor : kBlack,
                      .transparency = transparencyColor,
                      .alpha = complementColor(context),
                      .alphaTransparency = transparencyColor};
    if (withDiffuse != 0 && context.channels) {
        // The normal shrinks with the mean transparency: at 0.25 its length is 0.75.
        const Vector normal = context.hit.normal * (1.0f - transparencyColor.mean());
        context.channels->setAlias(kShadingNormalChannel, &normal);
    }
}

KraelContext* DiffuseBRDF::spawnContext(KraelContext& context, ScatterKind kind)
{
    if (kind == ScatterKind::Diffuse || reflectionColor.mean() < kFaintestReflection)
        return nullptr;
    KraelContext& spawned = context.spawn(reflectionColor, {RayFlag::Secondary, RayFlag::Reflection});
    spawned.ray.direction = -context.ray.direction;
    return &spawned;
}

float DiffuseBRDF::sampleDirection(const KraelContext& context, KraelContext& spawned, float)
{
    const Vector& incoming = context.ray.direction;
    // A mirror has a single outgoing direction, so the random number is ignored and the returned
    // value is constant.
    setReflectDerivs(spawned, context, incoming - context.hit.normal * (2.0f * dot(incoming, context.hit.normal)));
    spawned.ray.end = kLargeFloat;
    return 1.0f;
}

} // namespace KUtils
