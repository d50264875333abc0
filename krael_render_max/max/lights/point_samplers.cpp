/*
 * Works out what a fire's many point lights give one shading point. moveTo takes over the point
 * and forgets the last one, gatherLights then lists the lights that matter with running sums of
 * their weights, and pickLight draws from that list in proportion to weight. PointShadowSampler
 * builds on this to trace shadow rays and evaluate the BRDF itself, while PointLightSampler hands
 * the renderer one light at a time. Both keep state between calls, so the order of calls matters.
 */
#include "max/lights/point_samplers.h"

#include "kutils/brdf_sampler.h"
#include "kutils/render_channel_results.h"
#include "volume/fast_math.h"

#include <cmath>

using KUtils::BRDFComponent;
using KUtils::Color;
using KUtils::kBlack;
using KUtils::KraelContext;
using KUtils::kWhite;
using KUtils::LightSampleFlag;
using KUtils::pointOnUnitSphere;
using KUtils::RayFlag;
using KUtils::Vector;

namespace {

/// A light must be this far from the point, and this high above its surface.
constexpr float kLeastDistance = 1e-6f;

/// Leaves the choice of a sampling sequence to the renderer.
constexpr int32_t kDefaultSamplerArgument = -1;

/// Above 1 within the light's radius.
float falloff(LightDecay decay, float size, float distanceSqr)
{
    // For size 2 and a squared distance of 16, quadratic decay gives 4 / 16 = 0.25 and linear
    // decay 2 / 4 = 0.5.
    if (decay == LightDecay::Quadratic)
        return size * size / distanceSqr;
    return decay == LightDecay::Linear ? size / std::sqrt(distanceSqr) : 1.0f;
}

} // namespace

// ---- Choosing among the lights ----

void FireLightsKrael::PointSampler::moveTo(const FireLightsKrael& owner, const KraelContext& context)
{
    const void* volume = context.currentVolume();
    const bool inOwnVolume = volume && volume == owner.ownVolume();

    owner_ = &owner;
    point_ = context.hit.point;
    normal_ = context.hit.geometricNormal;
    // Outside any volume the hit counts as a surface, and lights below its horizon are dropped.
    // Inside a volume, light arrives from all sides.
    onSurface_ = !volume;
    multiplier_ = inOwnVolume ? owner.settings.ownVolumeMultiplier : owner.settings.multiplier;
    lightLevel_ = context.settings().lightLevel;
    decay_ = owner.settings.decay;
    gathered_.truncate(0);
    totalWeight_ = 0.0;
}

inline float FireLightsKrael::PointSampler::strengthOf(const FireLightProps& light, const Vector& offset) const
{
    const float distanceSqr = offset.lengthSqr();
    // The dot product is the light's height above the plane through the point, measured along the
    // geometric normal.
    if (distanceSqr < KUtils::sqr(kLeastDistance) || (onSurface_ && dot(offset, normal_) < kLeastDistance))
        return 0.0f;
    // Capping the falloff at 1 keeps a light from growing brighter than its own colour within its
    // radius.
    return std::min(falloff(decay_, light.size, distanceSqr), 1.0f) * multiplier_;
}

/// A pack is judged by the corners of its box, although a face may be nearer; cut-offs in scenes are tuned to that.
/// The best corner is found one axis at a time.
bool FireLightsKrael::PointSampler::isNegligible(const FireLightPack& pack) const
{
    const Vector low = pack.bounds.pmin - point_;
    const Vector high = pack.bounds.pmax - point_;
    bool inside = true;
    float greatestHeight = 0.0f;
    float leastDistanceSqr = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        inside = inside && low[axis] <= 0.0f && high[axis] >= 0.0f;
        // Taking the better end on each axis yields the highest and the nearest corner without
        // trying all eight. For low (1, -2, 3) and high (2, 1, 5) the least squared distance is 1
        // + 1 + 9 = 11.
        greatestHeight += std::max(low[axis] * normal_[axis], high[axis] * normal_[axis]);
        leastDistanceSqr += std::min(KUtils::sqr(low[axis]), KUtils::sqr(high[axis]));
    }
    // A point within the box may be right beside a light, however far away the corners are.
    if (inside)
        return false;
    if (onSurface_ && greatestHeight < kLeastDistance)
        return true;

    // This is the falloff at which the pack's brightest light would give just the cutoff. With
    // cutoff 0.01, brightness 2 and the other factors 1 it is 0.005, so a quadratic pack of size 1
    // at squared distance 400, with falloff 0.0025, is rejected.
    const float leastFalloff = owner_->settings.cutoff / (lightLevel_ * pack.maxBrightness * multiplier_);
    return leastFalloff > std::min(falloff(decay_, pack.maxSize, leastDistanceSqr), 1.0f);
}

bool FireLightsKrael::PointSampler::gatherLights()
{
    const std::span<const FireLightProps> lights = owner_->lights();
    // Room for every light is made up front, so the loop can write through a bare pointer; the
    // unused tail is cut off afterwards.
    if (!gathered_.setCount(int(lights.size()), true))
        return false;

    GatheredLight* next = gathered_.data();
    double total = 0.0;
    for (const FireLightPack& pack : owner_->packs()) {
        if (isNegligible(pack))
            continue;
        for (const FireLightProps& light : lights.subspan(pack.first, pack.count)) {
            const float weight = light.color.mean() * strengthOf(light, light.position - point_);
            if (weight > 0.0f) {
                // Only positive weights are added, so the cumulative values never decrease, which
                // the binary search in pickLight relies on. The sum is kept in double so that
                // small weights are not lost beside a large total.
                total += weight;
                *next++ = {&light, weight, float(total)};
            }
        }
    }
    gathered_.truncate(int(next - gathered_.data()));
    totalWeight_ = total;
    return true;
}

FireLightsKrael::PointSampler::Pick FireLightsKrael::PointSampler::pickLight(float x) const
{
    // Also catches an empty list, whose total is 0, before the search below steps back from its
    // end.
    if (totalWeight_ < kLeastTotalWeight)
        return {};
    // Leaving the last light out of the search makes it the answer when rounding lifts the target
    // past the other sums. With weights 1 and 3 the sums are 1 and 4, so x = 0.5 looks for 2 and
    // finds the second light, with probability 0.75.
    const GatheredLight& picked = *std::ranges::lower_bound(gathered_.begin(), gathered_.end() - 1,
                                                            float(x * totalWeight_), {}, &GatheredLight::cumulative);

    // The light's strength at the point cancels against its probability.
    const Color& color = picked.light->color;
    // A colour of mean 2 at strength 0.5 has weight 1. If the total is 4, its probability is 0.25
    // and its estimate is the colour times 4 / 2, which equals 0.5 / 0.25.
    return {picked.light, color * float(totalWeight_ / color.mean()), float(picked.weight / totalWeight_)};
}

KraelContext& FireLightsKrael::PointSampler::spawnShadowContext(KraelContext& context) const
{
    KraelContext& shadow = context.spawn(kWhite, RayFlag::Shadow);
    if (context.ray.flags.has(RayFlag::SharedSamples))
        shadow.ray.flags.set(RayFlag::SharedShadow);
    shadow.ray.light = owner_->lightIdentity();
    return shadow;
}

// ---- Lighting a point ----

Color FireLightsKrael::PointShadowSampler::illuminate(const FireLightsKrael& owner, KraelContext& context,
                                                      KUtils::BRDFSampler& brdf)
{
    const Channels& channels = owner.channels;
    moveTo(owner, context);
    brdf_ = &brdf;
    raw_ = diffuse_ = specular_ = kBlack;
    // The BRDF is evaluated twice per light only when a diffuse or specular channel needs the
    // parts separately.
    separateComponents_ = !channels.diffuse.empty() || !channels.specular.empty();

    // Summing is slow, but gives the right answer without any memory.
    const bool sampled = owner.settings.mode == FireLightingMode::Sampled && gatherLights();
    const int32_t samples =
        context.ray.mode == KUtils::RayMode::Estimate ? 0 : samplesForSubdivs(owner.settings.subdivs);
    const KUtils::ScopedContext shadow(spawnShadowContext(context));
    const Color total = sampled ? average(context, *shadow, samples) : sumLights(context, *shadow);

    if (context.channels) {
        const auto write = [&](const KUtils::GrowArray<int32_t>& ids, const Color& value) {
            for (const int32_t id : ids)
                context.channels->setChannel(id, value);
        };
        write(channels.total, total);
        write(channels.raw, raw_);
        write(channels.diffuse, diffuse_);
        write(channels.specular, specular_);
    }
    return total;
}

Color FireLightsKrael::PointShadowSampler::sample(float x, KraelContext& context, KraelContext& shadow)
{
    const Pick pick = pickLight(x);
    if (!pick.light)
        return kBlack;

    // Aiming at a sphere around the centre hides that the fire is made of points.
    const float turn = KUtils::BRDFSampler::getDMCParam(shadow, 2);
    const float height = fixedV >= 0.0f ? fixedV : KUtils::BRDFSampler::getDMCParam(shadow, 1);
    // The point lies half the light's size from its centre. Only the ray's direction and length
    // change; the estimate still belongs to the centre.
    const Vector offset = pick.light->position - point_ + pointOnUnitSphere(height, turn) * (0.5f * pick.light->size);
    return addLight(*pick.light, pick.estimate, offset, context, shadow);
}

void FireLightsKrael::PointShadowSampler::scaleResult(float weight)
{
    // addLight adds each sample in full, so the BRDF's results and the sums for the channels need
    // the same weight. A weight of 1/16 turns the sum of 16 samples into their average.
    brdf_->scaleResult(weight);
    raw_ *= weight;
    diffuse_ *= weight;
    specular_ *= weight;
}

Color FireLightsKrael::PointShadowSampler::sumLights(KraelContext& context, KraelContext& shadow)
{
    for (const FireLightProps& light : owner_->lights()) {
        const Vector offset = light.position - point_;
        const Color arriving = light.color * strengthOf(light, offset);
        // Here the cutoff is tested light by light, since the packs are not used. Nothing is
        // divided by a probability because no light is left to chance.
        if (arriving != kBlack && arriving.mean() * lightLevel_ >= owner_->settings.cutoff)
            addLight(light, arriving, offset, context, shadow);
    }
    return diffuse_ + specular_;
}

Color FireLightsKrael::PointShadowSampler::addLight(const FireLightProps& light, const Color& arriving,
                                                    const Vector& offset, KraelContext& context, KraelContext& shadow)
{
    const float distance = offset.length();
    // The shift towards the sphere in sample can bring the target onto the point itself, where no
    // direction exists.
    const Vector direction = distance > 0.0f ? offset / distance : Vector(0.0f, 0.0f, 1.0f);

    Color shadowed = arriving;
    if (context.settings().shadows) {
        setReflectDerivs(shadow, context, direction);
        // Ending the ray at the light keeps objects behind it from casting a shadow.
        shadow.ray.end = distance;
        shadow.ray.power = light.color * multiplier_;
        shadow.trace();
        shadowed *= transmittanceOf(shadow.result.alpha);
    }
    raw_ += shadowed * std::max(dot(context.hit.normal, direction), 0.0f);

    const auto scatter = [&](KUtils::Flags<BRDFComponent> components, Color& sum) {
        Color withShadow = shadowed; // The BRDF consumes both.
        Color withoutShadow = arriving;
        const Color scattered =
            brdf_->eval(context, direction, withShadow, withoutShadow, KUtils::kLargeFloat, components);
        sum += scattered;
        return scattered;
    };
    // The joint result goes to diffuse_ and specular_ stays black, so the sum that sumLights
    // returns holds either way.
    if (!separateComponents_)
        return scatter({BRDFComponent::Diffuse, BRDFComponent::Specular}, diffuse_);
    const Color diffuse = scatter(BRDFComponent::Diffuse, diffuse_);
    return diffuse + scatter(BRDFComponent::Specular, specular_);
}

// ---- Sampling for the renderer ----

void FireLightsKrael::PointLightSampler::prepare(const FireLightsKrael& owner, const KraelContext& context)
{
    moveTo(owner, context);
    selected_ = {};
    // If memory runs out, the total weight is still 0 from moveTo, and pickLight finds no light.
    gatherLights();
}

KraelContext* FireLightsKrael::PointLightSampler::prepareShadowContext(KraelContext& context, int32_t& samplerArgument,
                                                                       KUtils::LightSampleFlags& flags)
{
    if (!hasLights())
        return nullptr;

    const bool shadows = context.settings().shadows;
    // Must read ForceShadows before the next lines may clear it.
    tracesShadows_ = shadows || flags.has(LightSampleFlag::ForceShadows);
    if (!shadows)
        flags.clear(LightSampleFlag::ForceShadows);
    flags.set({LightSampleFlag::Shadowed, LightSampleFlag::Unshadowed});
    samplerArgument = kDefaultSamplerArgument;
    return &spawnShadowContext(context);
}

float FireLightsKrael::PointLightSampler::sample(KUtils::RaySpan& shadowRay, float x)
{
    // Kept for getContribution, which must follow for the same light. Without shadows no ray is
    // set up and 0 is returned, yet the light stays selected.
    selected_ = pickLight(x);
    if (!selected_.light || !tracesShadows_)
        return 0.0f;
    const Vector offset = selected_.light->position - point_;
    shadowRay = {.origin = point_, .direction = normalize(offset), .start = 0.0f, .end = offset.length()};
    return 1.0f;
}

void FireLightsKrael::PointLightSampler::getContribution(const KraelContext& shadow,
                                                         KUtils::LightContribution& contribution)
{
    if (!selected_.light)
        return;
    // Without shadows both colours are equal, and the alpha of the shadow context is not read.
    contribution = {.shadowed = selected_.estimate *
                                (shadow.settings().shadows ? transmittanceOf(shadow.result.alpha) : kWhite),
                    .unshadowed = selected_.estimate,
                    .probability = selected_.probability,
                    .position = selected_.light->position,
                    .direction = normalize(selected_.light->position - point_)};
}
