#pragma once

#include "kutils/brdf_sampler.h"

namespace KUtils {

/// A Lambert surface, which may also mirror and let light through.
class DiffuseBRDF final : public BRDFSampler, public BSDFSampler {
public:
    Color diffuseResponse(Color& weight) override;
    Color lightResponse(Color& weight) override { return diffuseResponse(weight); }
    Color eval(const KraelContext& context, const Vector& lightDirection, Color& shadowedLight, Color& unshadowedLight,
               float softening, Flags<BRDFComponent> components) override;

    void traceForward(KraelContext& context, int32_t withDiffuse) override;
    Color transparency(const KraelContext&) override { return transparencyColor; }
    KraelContext* spawnContext(KraelContext& context, ScatterKind kind) override;
    float sampleDirection(const KraelContext& context, KraelContext& spawned, float random) override;

    BRDFSampler* getBRDFSampler(bool backSide) override { return backSide ? nullptr : this; }

    Color diffuseColor = kWhite;
    Color reflectionColor = kBlack;
    Color transparencyColor = kBlack;
    bool softens = false; ///< The renderer samples the BRDF too, so a light's sample counts only for its share.
};

} // namespace KUtils
