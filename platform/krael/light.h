#pragma once

#include "krael/context.h"
#include "kutils/numeric.h"
#include "kutils/plugin_base.h"

#include <cstdint>

namespace KUtils {

class BRDFSampler;

/// Takes one sample of something that the renderer averages.
class AdaptiveColorSampler {
public:
    virtual ~AdaptiveColorSampler() = default;

    /// `x` is stratified over [0, 1); `child` is the context to trace with.
    virtual Color sample(float x, KraelContext& context, KraelContext& child) = 0;

    /// Called once after the samples, with the factor that turns their sum into their mean.
    virtual void scaleResult(float weight) = 0;

    /// The mean of `count` samples, or of one when `count` is 0.
    Color average(KraelContext& context, KraelContext& child, int32_t count)
    {
        const int32_t samples = count > 0 ? count : 1;
        const float weight = 1.0f / static_cast<float>(samples);
        const float offset = context.nextRandom();
        Color sum = kBlack;
        for (int32_t i = 0; i < samples; ++i) {
            ++child.sample.draws; // Each sample gets random numbers of its own.
            const float x = (static_cast<float>(i) + offset) * weight;
            sum += sample(x < kBelowOne ? x : kBelowOne, context, child);
        }
        scaleResult(weight);
        return sum * weight;
    }

    /// When not negative, these take the place of the sampler's first two random numbers.
    float fixedU = -1.0f;
    float fixedV = -1.0f;

private:
    static constexpr float kBelowOne = 0.99999994f;
};

/// What a `LightSampler` is asked to include.
enum class LightSampleFlag : uint32_t {
    Shadowed = 0x1,
    Unshadowed = 0x2,
    ForceShadows = 0x8,
};
using LightSampleFlags = Flags<LightSampleFlag>;

/// The light that arrives from one sampled direction, divided by the probability of sampling it.
struct LightContribution {
    Color shadowed = kBlack;
    Color unshadowed = kBlack;
    float probability = 0.0f;
    Vector position{};
    Vector direction{};
};

/// Samples one light for one point, leaving the tracing to the renderer. The renderer calls it through its table,
/// whose order this keeps; the operations that it needs nothing of here answer as the renderer's own do.
class LightSampler {
public:
    virtual ~LightSampler() = default;

    /// One whole sample for the hit of `context`.
    virtual LightContribution eval(KraelContext& context, float x)
    {
        int32_t samplerArgument = -1;
        LightSampleFlags flags;
        LightContribution contribution;
        if (KraelContext* spawned = prepareShadowContext(context, samplerArgument, flags)) {
            const ScopedContext shadow(*spawned);
            if (sample(shadow->ray, x) > 0.0f)
                shadow->trace();
            getContribution(*shadow, contribution);
        }
        return contribution;
    }

    virtual int32_t reservedQuery1() { return 0; }

    /// The context for the shadow rays, which the caller releases; null when the light cannot reach the point.
    virtual KraelContext* prepareShadowContext(KraelContext& context, int32_t& samplerArgument,
                                               LightSampleFlags& flags) = 0;

    /// Picks a sample by `x` in [0, 1). Answers 1 and the shadow ray when one must be traced, else 0.
    virtual float sample(RaySpan& shadowRay, float x) = 0;

    /// The picked sample, with the occlusion that `shadow.result.alpha` holds.
    virtual void getContribution(const KraelContext& shadow, LightContribution& contribution) = 0;

    virtual float reservedQuery2() { return kLargeFloat; }
    virtual float reservedQuery3() { return kLargeFloat; }
    virtual void reservedOperation1(float& value) { value = 0.5f; }
};

/// A light. Apart from the render channels, called from all render threads at once.
class LightInterface : public PluginInterface {
public:
    static constexpr InterfaceID kID = 0x77780005;

    InterfaceID getInterfaceID() const override { return kID; }
    const char* getInterfaceName() const override { return "EXT_LIGHT"; }

    /// What `brdf` scatters of this light at the hit of `context`, shadows included.
    /// With `ambientOnly`, only light without a direction is asked for.
    virtual Color computeLighting(KraelContext& context, BRDFSampler& brdf, bool ambientOnly) = 0;

    // The renderer calls the rest through the table too, whose order they keep; those that nothing here needs answer
    // as the renderer's own lights do.

    virtual int32_t reservedQuery1() { return 0; }
    virtual int32_t getCausticsSamples() const { return 0; }

    /// Makes the ray of `context` a photon that carries the share `share` of the light. False when there is none.
    virtual bool sampleLight(KraelContext&, float /*share*/) { return false; }

    virtual void reservedOperation1(float& first, float& second)
    {
        first = kLargeFloat;
        second = kLargeFloat;
    }
    virtual void reservedOperation2(float& value) { value = kLargeFloat; }

    /// A sampler for the hit of the context, or null. To be given back on the same thread.
    virtual LightSampler* newSampler(KraelContext&) { return nullptr; }
    virtual void releaseSampler(KraelContext&, LightSampler*) {}

    virtual int32_t reservedQuery2() { return 1; }

    /// The render channels that the light writes its share of the lighting to.
    virtual void addRenderChannel(int32_t /*channel*/) {}
    virtual int32_t getRenderChannelsCount() const { return 0; }
    virtual int32_t getRenderChannel(int32_t /*index*/) const { return -1; }

    virtual int32_t reservedQuery3() { return -1; }
    virtual void reservedOperation3() {}
};

} // namespace KUtils
