/*
 * Lights points from a list of spherical fire lights and sends rays out from them. setLights()
 * prepares the packs and the probability table from which sampleLight() picks. allocSamplers() has
 * to provide the per-thread states before shading: without one, computeLighting() returns black
 * and newSampler() null. Samplers are borrowed from the pool of the context's thread and go back
 * to it through releaseSampler().
 */
#include "max/lights/fire_lights.h"

#include "kutils/brdf_sampler.h"
#include "kutils/pool.h"
#include "max/lights/point_samplers.h"
#include "max/render_abort.h"

#include <cmath>

using KUtils::Color;
using KUtils::KraelContext;
using KUtils::pointOnUnitSphere;
using KUtils::RayFlag;

namespace {

/// Turns a uniform random number into a time within the shutter. The shutter opens and closes linearly, and
/// `efficiency` is how much of the light of an ideal one it lets in.
float sampleShutterTime(float u, float efficiency)
{
    constexpr float kIdealShutter = 0.999999f;
    if (efficiency >= kIdealShutter)
        return u;

    const float ramp = 1.0f - efficiency;
    // The part of all the light that falls within one ramp. An efficiency of 0.8 gives ramps of
    // 0.2 and a share of 0.125; u = 0.125 then yields sqrt(2 * 0.125 * 0.2 * 0.8) = 0.2, the end
    // of the ramp, where the linear middle part takes over.
    const float shareOfRamp = 0.5f / efficiency * ramp;
    if (u <= shareOfRamp)
        return std::sqrt(2.0f * u * ramp * efficiency);
    if (u >= 1.0f - shareOfRamp)
        return 1.0f - std::sqrt(2.0f * (1.0f - u) * ramp * efficiency);
    return (1.0f - 2.0f * ramp) * (u - shareOfRamp) / (1.0f - 2.0f * shareOfRamp) + ramp;
}

} // namespace

struct FireLightsKrael::ThreadState {
    PointShadowSampler shadowSampler;
    KUtils::Pool<PointLightSampler> lightSamplers;
    std::byte padding[64]; ///< Keeps the next thread's state off our cache lines.
};

FireLightsKrael::FireLightsKrael() = default;
FireLightsKrael::~FireLightsKrael() = default;

bool FireLightsKrael::setLights(std::span<const FireLightProps> lights, float sizeScale)
{
    const bool copied = lights_.assign(lights);
    for (FireLightProps& light : lights_)
        light.size *= sizeScale;
    if (copied && buildLightPacks(lights_, packs_) && buildLightProbabilities())
        return true;

    // The three arrays describe the same lights, so after a failure they are emptied together and
    // no stale table can index a missing light.
    lights_.clear();
    packs_.clear();
    probabilities_.clear();
    return false;
}

bool FireLightsKrael::buildLightProbabilities()
{
    if (!probabilities_.setExactSize(lights_.count()))
        return false;
    if (lights_.empty())
        return true;

    // Brightness times squared size. Constant factors are left out, since dividing by the total
    // would cancel them.
    const auto power = [](const FireLightProps& light) { return light.color.mean() * KUtils::sqr(light.size); };
    double total = 0.0;
    for (const FireLightProps& light : lights_)
        total += power(light);

    // Too small a total makes each probability zero instead of dividing by it, and sampleLight()
    // then emits nothing.
    const double scale = total >= PointSampler::kLeastTotalWeight ? 1.0 / total : 0.0;
    double cumulative = 0.0;
    for (int i = 0; i < lights_.count(); ++i) {
        const double probability = power(lights_[i]) * scale;
        cumulative += probability;
        probabilities_[i] = {float(cumulative), float(probability)};
    }
    // Rounding can leave the sum just below 1, and a random number above it would find no entry.
    probabilities_.back().cumulative = 1.0f;
    return true;
}

bool FireLightsKrael::allocSamplers(int threadCount)
{
    // The array only grows. If the larger one is refused the count drops to 0, so threadState()
    // returns null for every index.
    if (threadCount > threadCount_)
        threadCount_ = CDRUtils::newArray(threads_, threadCount) ? threadCount : 0;
    return threadCount <= threadCount_;
}

FireLightsKrael::ThreadState* FireLightsKrael::threadState(const KraelContext& context) const
{
    const int index = context.getThreadData().threadIndex;
    return index >= 0 && index < threadCount_ ? &threads_[index] : nullptr;
}

Color FireLightsKrael::computeLighting(KraelContext& context, KUtils::BRDFSampler& brdf, bool ambientOnly)
{
    ThreadState* state = !ambientOnly && affects(context) ? threadState(context) : nullptr;
    const Color light = state ? state->shadowSampler.illuminate(*this, context, brdf) : KUtils::kBlack;

    const bool countsDarkLights = context.ray.flags.has(RayFlag::CountsDarkLights);
    // A light that was skipped above is reported to the BRDF only when the ray counts dark lights.
    if (state || countsDarkLights)
        brdf.lightEvaluated(countsDarkLights);
    return light;
}

KUtils::LightSampler* FireLightsKrael::newSampler(KraelContext& context)
{
    ThreadState* state = affects(context) ? threadState(context) : nullptr;
    if (!state)
        return nullptr;
    // No exception may reach the renderer, which need not share our compiler. Null tells it this light gives the
    // point nothing, so the picture would lack light and the render must stop.
    PointLightSampler* sampler = state->lightSamplers.tryTake();
    if (!sampler) {
        requestRenderAbort(KUtils::kSequenceBlockRefused);
        return nullptr;
    }
    sampler->prepare(*this, context);
    return sampler;
}

void FireLightsKrael::releaseSampler(KraelContext& context, KUtils::LightSampler* sampler)
{
    // The context must carry the thread index that newSampler() saw, or the sampler would land in
    // the pool of another thread.
    if (sampler)
        threadState(context)->lightSamplers.giveBack(static_cast<PointLightSampler&>(*sampler));
}

int32_t FireLightsKrael::getCausticsSamples() const
{
    return samplesForSubdivs(settings.causticSubdivs);
}

bool FireLightsKrael::sampleLight(KraelContext& context, float share)
{
    if (!affects(context) || lights_.empty())
        return false;
    // Picks the first light whose cumulative value reaches the random number: with 0.2, 0.7 and
    // 1.0, a draw of 0.5 takes the second, whose probability is 0.5.
    const LightProb* picked =
        std::ranges::lower_bound(probabilities_, context.nextRandom(), {}, &LightProb::cumulative);
    // Written this way the test refuses NaN as well as zero, either of which would spoil the
    // division below.
    if (!(picked->probability > 0.0f))
        return false;
    const FireLightProps& light = lights_[int(picked - probabilities_.begin())];

    const KUtils::RenderSettings& renderer = context.settings();
    // Separate variables fix the order of the draws, which C++ leaves open among the arguments of
    // a call.
    const float directionHeight = context.nextRandom();
    const float directionTurn = context.nextRandom();
    const float time = renderer.motionBlur ? sampleShutterTime(context.nextRandom(), renderer.shutterEfficiency) : 0.0f;
    const float originTurn = context.nextRandom();
    const float originHeight = context.nextRandom();

    KUtils::RayState& ray = context.ray;
    ray.aim(light.position + pointOnUnitSphere(originHeight, originTurn) * light.size,
            pointOnUnitSphere(directionHeight, directionTurn), nullptr);
    ray.time = time;
    ray.weight = KUtils::kWhite;
    // Dividing by the probability makes up for the lights not picked. For grey lights, brightness
    // and size cancel out, so each ray carries the same power whichever light it leaves.
    ray.power = light.color * (KUtils::sqr(light.size) * 2.0f * share / picked->probability);
    ray.light = lightIdentity();
    if (ray.flags.has(RayFlag::Probe)) {
        ray.probability = 1.0f;
        ray.marker = {};
    }
    return true;
}
