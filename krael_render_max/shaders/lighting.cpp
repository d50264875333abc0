// Lighting one point of a volume through the renderer.

#include "kutils/render_channel_results.h"
#include "shaders/enclosing_volumes.h"
#include "shaders/illuminator_krael.h"
#include "shaders/white_brdf.h"
#include "volume/scoped_restore.h"

#include <algorithm>
#include <utility>

using KUtils::Color;
using KUtils::KraelContext;
using KUtils::kWhite;
using KUtils::RayFlag;
using KUtils::Vector;

namespace {

/// Keeps the random numbers of lighting apart from those of the ray that is lit.
constexpr uint32_t kLightingSalt = 0x6c697465;

/// Cached light is shown to every later ray, so it is computed as if a camera ray had asked for it.
void forgetPath(KraelContext& lighting)
{
    KUtils::RayState& ray = lighting.ray;
    ray.flags.clear({RayFlag::Reflection, RayFlag::Refraction, RayFlag::GI, RayFlag::Blurry, RayFlag::Coat});
    ray.flags.set(RayFlag::Cached);
    ray.level = ray.depth = ray.specularDepth = 0;
    ray.probability = 1.0f;
    lighting.lightSelect.wanted = KUtils::kAllLightSelects;
}

} // namespace

// Leaves `samples` and `lightSelect` untouched and returns black when there is no context or
// volume, or when the lighting is suppressed. Otherwise the light select results end in one of
// three places: in the caller's `lightSelect`, in the kept context, or added to what the ray has
// gathered.
Color VolumeShaderKrael::IlluminatorKrael::computeLighting(const Vector& gridPoint, const Color& weight,
                                                           LightSampleList* samples, LightSelectResults* lightSelect)
{
    // Set before the early return, so a point that gets no light does not keep the answer of the
    // point before.
    latestLight_ = LightSource::None;
    if (!context_ || !volume || isLightingSuppressed())
        return KUtils::kBlack;

    KraelContext& lighting = placeLightingContext(gridPoint, weight);
    const bool fillsCache = volume->flags.has(VolumeFlag::LightCache) && flags.has(ShadingFlag::BypassLightCache);
    // Channels are left out where nobody would take them on: for a cell that fills the cache, and
    // for a caller who asks for light selects.
    resetResults(lighting, !fillsCache && !lightSelect);
    const Color light = gatherLight(lighting, weight, samples);

    if (lightSelect) {
        lightSelect->restart(lighting.getThreadData().lightingResultsAllocator);
        lightSelect->add(lighting.lightSelect, kWhite);
    } else if (keepContext_) {
        // Nothing is added to the ray's results here; `latestLight_` tells that they still lie in
        // `lighting_`.
        latestLight_ = LightSource::LightingContext;
    } else {
        passOnResults(lighting, kWhite);
    }
    if (!keepContext_)
        releaseContext();
    return light;
}

/// Where a formula stands in for multiple scattering, GI rays must not add it a second time.
bool VolumeShaderKrael::IlluminatorKrael::isLightingSuppressed() const
{
    // Reads `context_` unchecked, so the test for null has to come first, as it does in
    // `computeLighting`.
    if (!context_->ray.flags.has(RayFlag::GI) || volume->params.noscatter == Scattering::RayTraced)
        return false;
    // At depth 1 a GI ray still gets light, unless it set out from this same shader.
    return context_->ray.depth > 1 || (context_->parent && context_->parent->hit.primitive == &shader());
}

// Makes the context on first use and reuses it after that. The ray is copied anew for each point,
// so the changes to its power, weight and flags below never pile up.
KraelContext& VolumeShaderKrael::IlluminatorKrael::placeLightingContext(const Vector& gridPoint, const Color& weight)
{
    if (!lighting_) {
        lighting_ = &context_->duplicate();
        lighting_->channelProvider = context_->channelProvider;
        // `returnChannels` hands back whatever this points to, so it must not start with results
        // that belong to the ray's context.
        lighting_->channels = nullptr;
    }

    // A kept context starts afresh too: the previous point may have been a cell of a cache.
    KraelContext& lighting = *lighting_;
    KUtils::RayState& ray = lighting.ray = context_->ray;
    lighting.parent = context_;
    lighting.media = context_->media;
    lighting.lightSelect.wanted = context_->lightSelect.wanted;
    // Index 5 with offset 2 and step count 3 gives index 10, so another step count draws another
    // sample.
    lighting.sample = {
        .index = context_->sample.index + sampleOffset + stepCount,
        .path = KUtils::hashOf({.index = context_->sample.index, .path = context_->sample.path}, kLightingSalt)};

    // Has to precede the transform, which is taken at `ray.time`: a cached point is placed where
    // the volume stands at time 0.
    if (volume->flags.has(VolumeFlag::LightCache) && context_->settings().cachesLitAtShutterOpen)
        ray.time = 0.0f;
    const Vector point = volume->getObjectTransform(ray.time) * gridPoint;
    if (flags.has(ShadingFlag::LightingCacheCell))
        forgetPath(lighting);
    // Follows the copies from `context_`, because it overwrites the parent, the media, the weight
    // and the sample, and precedes the caustics factors, which it would otherwise wipe out.
    if (flags.has(ShadingFlag::FixedSampleIndex))
        detachFromRay(lighting, point, weight);

    ray.flags.set({RayFlag::Secondary, RayFlag::VolumeScatter});
    if (!volume->renderFlags.has(RenderFlag::ReceivesGI))
        ray.flags.set(RayFlag::NoGI);
    // A caustics ray keeps its media even when the volume has `NoLiquidShadows`.
    if (flags.has(ShadingFlag::CausticsRay)) {
        ray.power *= volume->causticsMultiplier;
        ray.weight *= transmittance * KUtils::kAlmostPi;
    } else if (volume->flags.has(VolumeFlag::NoLiquidShadows)) {
        lighting.media.count = 0;
    }

    ray.origin = point;
    ray.startObject = shader().asLitVolume();
    // There is no surface to take a normal from, so it points back along the ray: direction (0, 0,
    // -2) gives (0, 0, 1).
    const Vector normal = -normalize(ray.direction);
    lighting.setHit({.primitive = &shader(),
                     .object = ray.startObject,
                     .point = point,
                     .normal = normal,
                     .geometricNormal = normal},
                    KUtils::HitKind::Volume);
    shader().bindRenderInstance(&lighting);
    return lighting;
}

/// The point does not lie on the ray, so it takes neither its media, its weight nor its random numbers from it.
void VolumeShaderKrael::IlluminatorKrael::detachFromRay(KraelContext& lighting, const Vector& point,
                                                        const Color& weight)
{
    constexpr float kLeastImportance = 0.1f;
    {
        const ScopedRestore noParent(lighting.parent, nullptr); // Or the probe would take its side from the parent.
        enterEnclosingVolumes(lighting, point);
    }
    if (!volume->flags.has(VolumeFlag::Atmospheric))
        lighting.parent = nullptr;
    // The brightest component counts, but never less than the floor: a weight of (0.02, 0.05,
    // 0.03) becomes 0.1, one of (0.5, 0.2, 0.1) becomes 0.5.
    lighting.ray.weight = lighting.ray.power = Color(std::max(weight.maxComponent(), kLeastImportance));
    // Neither the ray's index nor its path goes in, so the same offset gives the same sample
    // whichever ray asks.
    lighting.sample = {.index = sampleOffset};
}

// Old channels go back before new ones are fetched, as the pointer to them would be overwritten.
// Without wanted channels the pointer stays null, which `passOnResults` takes as nothing to add.
void VolumeShaderKrael::IlluminatorKrael::resetResults(KraelContext& lighting, bool wantsChannels)
{
    returnChannels();
    if (wantsChannels && context_->channels && lighting.channelProvider)
        lighting.channels = lighting.channelProvider->newResults();
    if (lighting.channels)
        lighting.channels->reset(KUtils::AccumulationMode::Composite);

    lighting.result = {};
    lighting.lightSelect.restart(lighting.getThreadData().lightingResultsAllocator);
    lighting.lightSelectMultiplier = kWhite;
}

Color VolumeShaderKrael::IlluminatorKrael::gatherLight(KraelContext& lighting, const Color& weight,
                                                       LightSampleList* samples)
{
    MyWhiteBRDF brdf;
    brdf.filter = weight;
    brdf.scatterWithGI = volume->params.brdfscatter;
    brdf.scatterWithoutGI = volume->params.brdfscatternogi;
    brdf.samples = samples;
    brdf.medium = static_cast<KUtils::KraelMedium*>(volume->hostLinks.medium);
    brdf.gathersShadow = renderElementMask.hasAny({RenderElement::DirectLight, RenderElement::RawDirectLight});

    lighting.evaluateLights(brdf);
    // The direct light is not multiplied by `weight` here, because the brdf was given it as its
    // filter.
    const Color direct = lighting.result.color;
    renderChannels[RenderElement::RawDirectLight] = brdf.shadow;
    renderChannels[RenderElement::DirectLight] = brdf.shadow * weight;

    const Color irradiance =
        volume->renderFlags.has(RenderFlag::ReceivesGI) ? lighting.getIrradiance() : KUtils::kBlack;
    // The raw element keeps the irradiance without weight and scale: 0.8 with a scale of 0.5 and a
    // weight of 0.25 gives 0.1 for `GI`, but 0.8 for `RawGI`.
    const Color indirect = weight * volume->params.giLightScale * irradiance;
    renderChannels[RenderElement::RawGI] = irradiance;
    renderChannels[RenderElement::GI] = indirect;
    return direct + indirect;
}

void VolumeShaderKrael::IlluminatorKrael::passOnResults(const KraelContext& lighting, const Color& weight)
{
    if (lighting.channels && context_->channels)
        context_->channels->add(*lighting.channels, weight, KUtils::AccumulationMode::Sum);
    gatheredLightSelect_.add(lighting.lightSelect, weight);
}

// Needs a context in `lighting_`. Clearing the pointer makes a second call do nothing, so results
// are not deleted twice.
void VolumeShaderKrael::IlluminatorKrael::returnChannels()
{
    if (lighting_->channels)
        lighting_->channelProvider->deleteResults(std::exchange(lighting_->channels, nullptr));
}

void VolumeShaderKrael::IlluminatorKrael::releaseContext()
{
    if (!lighting_)
        return;
    // Must come before the release, since both the results and their provider are reached through
    // the context.
    returnChannels();
    std::exchange(lighting_, nullptr)->release();
}
