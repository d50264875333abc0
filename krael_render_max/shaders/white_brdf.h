#pragma once

#include "kutils/brdf_sampler.h"
#include "shaders/light_samples.h"
#include "shaders/volume_shader_krael.h"

/// Smoke's phase function: it scatters the same amount in every direction. The illuminator lights points with it.
class VolumeShaderKrael::MyWhiteBRDF : public KUtils::BRDFSampler, public KUtils::BSDFSampler {
public:
    KUtils::Color diffuseResponse(KUtils::Color& weight) override;
    KUtils::Color lightResponse(KUtils::Color& weight) override { return diffuseResponse(weight); }

    /// The specular component adds nothing, but records the light in `samples`.
    KUtils::Color eval(const KUtils::KraelContext& context, const KUtils::Vector& lightDirection,
                       KUtils::Color& shadowedLight, KUtils::Color& unshadowedLight, float softening,
                       KUtils::Flags<KUtils::BRDFComponent> components) override;
    void scaleResult(float weight) override;
    void lightEvaluated(bool matte) override;
    int lightSampleFactor() const override { return 10; }

    void traceForward(KUtils::KraelContext&, int32_t) override {}
    KUtils::Color transparency(const KUtils::KraelContext&) override { return KUtils::Color(0.5f); }
    KUtils::KraelContext* spawnContext(KUtils::KraelContext& context, KUtils::ScatterKind kind) override;
    float sampleDirection(const KUtils::KraelContext& context, KUtils::KraelContext& spawned, float random) override;

    KUtils::BRDFSampler* getBRDFSampler(bool) override { return this; }
    KUtils::Color getBSDFTransparency(const KUtils::KraelContext&) override { return KUtils::kBlack; }

    KUtils::Color filter = KUtils::kWhite;
    float scatterWithGI = 0.25f; ///< The share of a light that is scattered along the ray.
    float scatterWithoutGI = 0.25f;
    LightSampleList* samples = nullptr;
    KUtils::KraelMedium* medium = nullptr;

    bool gathersShadow = false;
    KUtils::Color shadow = KUtils::kBlack; ///< The light that shadows have taken away, before the filter.

private:
    KUtils::Color pendingShadow_ = KUtils::kBlack; ///< The same, of the light that is being sampled.
};

/// The same function as the renderer gets it, when it asks the volume for a BSDF.
class VolumeShaderKrael::MyWhiteBRDF2 : public MyWhiteBRDF {
public:
    void traceForward(KUtils::KraelContext& context, int32_t withDiffuse) override;
    KUtils::Color transparency(const KUtils::KraelContext& context) override;
    KUtils::Color emission(const KUtils::KraelContext& context) override;
    KUtils::KraelMedium* getMedium() override { return medium; }
};
