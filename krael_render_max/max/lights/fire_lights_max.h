#pragma once

#include "krael/render_light.h"
#include "max/lights/fire_lights.h"
#include "maxsdk/light.h"

class VolumeShader;

/// The fire lights of one simulator node, as the descriptor of the main plug-in's helper light.
class FireLightsKraelMax final : public ObjLightDesc, public KUtils::KRenderLight, public FireLightsKrael {
public:
    // On the 3ds Max heap, which both of the first two bases name.
    using ObjLightDesc::operator new;
    using ObjLightDesc::operator delete;

    /// `volume` must outlive every render that the light takes part in.
    FireLightsKraelMax(INode* node, const VolumeShader* volume);

    // ---- For 3ds Max ----

    void* GetInterface(Interface_ID id) override;

    /// Gives no light to another renderer's context.
    bool Illuminate(ShadeContext& shadeContext, const Point3& normal, Color& color, Point3& direction, float& dotNL,
                    float& diffuseCoefficient) override;

    // ---- For the renderer, which knows only the `KRenderLight` ----

    void renderBegin(KUtils::KraelCore* core) override { allocShadowSamplers(core); }
    PluginBase* getOwner() override { return nullptr; }

    KUtils::Color computeLighting(KUtils::KraelContext& context, KUtils::BRDFSampler& brdf, bool ambientOnly) override
    {
        return FireLightsKrael::computeLighting(context, brdf, ambientOnly);
    }
    bool sampleLight(KUtils::KraelContext& context, float share) override
    {
        return FireLightsKrael::sampleLight(context, share);
    }
    KUtils::LightSampler* newSampler(KUtils::KraelContext& context) override
    {
        return FireLightsKrael::newSampler(context);
    }
    void releaseSampler(KUtils::KraelContext& context, KUtils::LightSampler* sampler) override
    {
        FireLightsKrael::releaseSampler(context, sampler);
    }

    // ---- For `FireLightsKrael` ----

    /// A volume that has a self-illumination map is not lit by its own fire a second time.
    bool affects(const KUtils::KraelContext& context) const override;
    const void* ownVolume() const override { return volume_; }
    const void* lightIdentity() const override { return static_cast<const LightDesc*>(this); }

    bool noLights = false; ///< Both multipliers are 0 in this frame.

private:
    void allocShadowSamplers(const KUtils::KraelCore* core);

    const VolumeShader* volume_;
};
