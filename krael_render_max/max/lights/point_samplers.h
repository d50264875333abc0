#pragma once

#include "max/lights/fire_lights.h"

/// The square of `subdivs`, as far as it fits.
inline int32_t samplesForSubdivs(int32_t subdivs)
{
    return int32_t(std::min<int64_t>(int64_t{subdivs} * subdivs, INT32_MAX));
}

/// The fire lights as one shading point sees them. Belongs to one thread, and keeps its storage from point to point.
class FireLightsKrael::PointSampler {
public:
    static constexpr double kLeastTotalWeight = 1e-10;

protected:
    /// One light, chosen in proportion to what it gives the point before shadows.
    struct Pick {
        const FireLightProps* light = nullptr; ///< Null when no light reaches the point.
        KUtils::Color estimate{};              ///< What it gives, divided by `probability`.
        float probability = 0.0f;
    };

    /// Turns to the hit of `context`, and forgets the gathered lights.
    void moveTo(const FireLightsKrael& owner, const KUtils::KraelContext& context);

    /// Lists the lights that matter to the point. False when there is no memory for the list.
    bool gatherLights();

    /// `x` is in [0, 1).
    Pick pickLight(float x) const;

    bool hasLights() const { return !gathered_.empty(); }

    /// The factor on a light's colour at `offset` from the point, multiplier included; 0 when it lies behind the
    /// surface or on the point itself.
    float strengthOf(const FireLightProps& light, const KUtils::Vector& offset) const;

    /// The caller releases it.
    KUtils::KraelContext& spawnShadowContext(KUtils::KraelContext& context) const;

    const FireLightsKrael* owner_ = nullptr;
    KUtils::Vector point_{};
    float multiplier_ = 1.0f;
    float lightLevel_ = 1.0f;

private:
    struct GatheredLight {
        const FireLightProps* light;
        float weight;
        float cumulative;
    };

    bool isNegligible(const FireLightPack& pack) const;

    KUtils::Vector normal_{};
    bool onSurface_ = false;
    LightDecay decay_ = LightDecay::Quadratic;
    KUtils::GrowArray<GatheredLight> gathered_;
    double totalWeight_ = 0.0;
};

/// Lights a point completely: traces its own shadow rays and evaluates the BRDF.
class FireLightsKrael::PointShadowSampler final : public KUtils::AdaptiveColorSampler, PointSampler {
public:
    /// What `brdf` scatters of the lights at the hit of `context`. Also fills the lights' render channels.
    KUtils::Color illuminate(const FireLightsKrael& owner, KUtils::KraelContext& context, KUtils::BRDFSampler& brdf);

    KUtils::Color sample(float x, KUtils::KraelContext& context, KUtils::KraelContext& shadow) override;
    void scaleResult(float weight) override;

private:
    KUtils::Color sumLights(KUtils::KraelContext& context, KUtils::KraelContext& shadow);

    /// Shadows and scatters `arriving`, which comes from `light` at `offset` from the point.
    KUtils::Color addLight(const FireLightProps& light, const KUtils::Color& arriving, const KUtils::Vector& offset,
                           KUtils::KraelContext& context, KUtils::KraelContext& shadow);

    KUtils::BRDFSampler* brdf_ = nullptr;
    KUtils::Color raw_{};
    KUtils::Color diffuse_{}; ///< Holds the specular part too, unless a render channel wants them apart.
    KUtils::Color specular_{};
    bool separateComponents_ = false;
};

/// Picks one light at a time for the renderer, which traces the shadow ray and evaluates the BRDF itself.
class FireLightsKrael::PointLightSampler : public KUtils::LightSampler, PointSampler {
public:
    void prepare(const FireLightsKrael& owner, const KUtils::KraelContext& context);

    KUtils::KraelContext* prepareShadowContext(KUtils::KraelContext& context, int32_t& samplerArgument,
                                               KUtils::LightSampleFlags& flags) override;
    float sample(KUtils::RaySpan& shadowRay, float x) override;
    void getContribution(const KUtils::KraelContext& shadow, KUtils::LightContribution& contribution) override;

private:
    Pick selected_;
    bool tracesShadows_ = false;
};
