#pragma once

#include "host/renderer/renderer.h"
#include "krael/render_object.h"
#include "krael/shadeable.h"
#include "kutils/brdf_sampler.h"
#include "maxsdk/material.h"

namespace Krender {

class RayContext;

/// Shades surfaces as a `Material` describes them. When it is glass, it is also the medium inside.
class SurfaceMaterial : public KUtils::Shadeable,
                        public KUtils::KraelMaterial,
                        private KUtils::KraelMedium,
                        private KUtils::BSDFInterface,
                        private KUtils::BSDFSampler {
public:
    explicit SurfaceMaterial(const Material& material) : material_(material) {}

    /// The default material when the node is null or has none of this renderer's.
    static SurfaceMaterial& of(INode* node);

    /// The context must be a `RayContext`.
    void shadeHit(KUtils::KraelContext& context) override;
    int isOpaque() const override { return isGlass() ? 0 : 1; }

    /// What a shadow ray keeps at each face. Glass casts a tinted shadow instead of a caustic.
    KUtils::Color shadowTransparency() const { return material_.refraction * material_.reflection.complement(); }

    KUtils::KraelMedium* getMedium(const KUtils::KraelContext&) override { return getMedium(); }
    PluginInterface* getInterface(InterfaceID id) override;

protected:
    Material material_;

private:
    bool isGlass() const { return material_.refraction.sum() > 0.0f; }

    KUtils::Color shadeDiffuse(RayContext& context, const KUtils::Color& share) const;
    KUtils::Color shadeSpecular(RayContext& context) const;
    KUtils::Color traceRefraction(RayContext& context, const KUtils::Color& weight,
                                  const KUtils::Vector& direction) const;

    void attenuate(KUtils::KraelContext& context) const override;

    // The BSDF tells of nothing but the medium, so one serves all hits.
    PluginBase* getOwner() override { return this; }
    KUtils::BSDFSampler* newBSDF(const KUtils::KraelContext&) override { return this; }
    void deleteBSDF(const KUtils::KraelContext&, KUtils::BSDFSampler*) override {}
    KUtils::BRDFSampler* getBRDFSampler(bool) override { return nullptr; }
    KUtils::KraelMedium* getMedium() override { return isGlass() ? this : nullptr; }
};

} // namespace Krender
