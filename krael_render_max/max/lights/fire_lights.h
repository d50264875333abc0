#pragma once

#include "cdrutils/allocation.h"
#include "krael/light.h"
#include "kutils/grow_array.h"
#include "max/lights/light_packs.h"

/// How a light dims beyond its radius r, at distance d. The values of "al_decay".
enum class LightDecay : int32_t {
    None = 0,
    Linear = 1,    ///< r / d
    Quadratic = 2, ///< r² / d²
};

enum class FireLightingMode : int32_t {
    Summed = 0,  ///< Every light, with a shadow ray of its own.
    Sampled = 1, ///< A fixed number of shadow rays, shared among the lights in proportion to what they give.
};

/// The thousands of point lights of one fire, as one light of the renderer.
///
/// One thread sets it up for a frame. From then on render threads only read it, and work in state of their own.
class FireLightsKrael : public KUtils::LightInterface {
public:
    class PointSampler;
    class PointShadowSampler;
    class PointLightSampler;

    struct Settings {
        FireLightingMode mode = FireLightingMode::Sampled;
        LightDecay decay = LightDecay::Quadratic;
        float cutoff = 0.01f;             ///< Lights that give a point less than this may be left out.
        int32_t subdivs = 16;             ///< The square root of the number of shadow rays,
        int32_t causticSubdivs = 1500;    ///< and of photons.
        float multiplier = 1.0f;          ///< For everything but
        float ownVolumeMultiplier = 1.0f; ///< the volume that the fire belongs to.
    };

    /// The render channels that receive each part of the lighting.
    struct Channels {
        KUtils::GrowArray<int32_t> total;
        KUtils::GrowArray<int32_t> raw;
        KUtils::GrowArray<int32_t> diffuse;
        KUtils::GrowArray<int32_t> specular;
    };

    FireLightsKrael();
    ~FireLightsKrael() override;

    /// Replaces the lights by copies with their sizes scaled. False, with no lights left, when memory runs out.
    bool setLights(std::span<const FireLightProps> lights, float sizeScale = 1.0f);

    /// Makes the samplers of that many render threads. A thread without samplers gets no light.
    bool allocSamplers(int threadCount);

    std::span<const FireLightProps> lights() const { return lights_; }
    std::span<const FireLightPack> packs() const { return packs_; }

    KUtils::Color computeLighting(KUtils::KraelContext& context, KUtils::BRDFSampler& brdf, bool ambientOnly) override;
    int32_t getCausticsSamples() const override;
    bool sampleLight(KUtils::KraelContext& context, float share) override;

    /// Throws ExceptionMsg when memory runs out.
    KUtils::LightSampler* newSampler(KUtils::KraelContext& context) override;
    void releaseSampler(KUtils::KraelContext& context, KUtils::LightSampler* sampler) override;

    void reservedOperation2(float& value) override { value = 0.5f; }

    void addRenderChannel(int32_t channel) override { (void)channels.total.append(channel); }
    int32_t getRenderChannelsCount() const override { return channels.total.count(); }
    int32_t getRenderChannel(int32_t index) const override { return channels.total[index]; }

    /// Whether the lights shine on the context's hit at all.
    virtual bool affects(const KUtils::KraelContext&) const { return true; }

    /// What `KraelContext::currentVolume` is inside the fire's own volume.
    virtual const void* ownVolume() const { return nullptr; }

    /// What the shadow rays and photons of these lights carry as `ray.light`.
    virtual const void* lightIdentity() const = 0;

    Settings settings;
    Channels channels;

private:
    struct ThreadState;

    /// The chance of a light to emit the next photon.
    struct LightProb {
        float cumulative;
        float probability;
    };

    bool buildLightProbabilities();

    /// Null when the context's thread has none.
    ThreadState* threadState(const KUtils::KraelContext& context) const;

    CDRUtils::CdrArray<FireLightProps> lights_;
    CDRUtils::CdrArray<FireLightPack> packs_;
    CDRUtils::CdrArray<LightProb> probabilities_;
    CDRUtils::HeapArray<ThreadState> threads_;
    int threadCount_ = 0;
};
