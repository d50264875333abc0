#pragma once

#include "shaders/light_samples.h"
#include "shaders/volume_shader_krael.h"
#include "volume/illuminator.h"

/// The shading core's way to the renderer, bound to the context of one ray. Its volumes must be `VolumeShaderKrael`s.
/// Unbound, it gives the neutral answer to everything.
class VolumeShaderKrael::IlluminatorKrael final : public VolumeShader::Illuminator {
public:
    IlluminatorKrael() = default;
    IlluminatorKrael(KUtils::KraelContext& context, bool keepContext) { init(context, keepContext); }
    IlluminatorKrael(const IlluminatorKrael&) = delete;
    IlluminatorKrael& operator=(const IlluminatorKrael&) = delete;
    ~IlluminatorKrael() override { releaseContext(); }

    /// Lighting a point takes a second context. With `keepContext` one serves all points, and what it gathers for the
    /// elements waits there to be weighted by `addLightSelect`; otherwise that is passed on at once.
    void init(KUtils::KraelContext& context, bool keepContext);

    /// Gives the second context back to the renderer.
    void releaseContext();

    /// Forgets what the previous sample has left for the elements, when each sample is a hit of its own.
    void beginSample();

    // ---- The ray (illuminator_krael.cpp) ----

    int getRayDepth() override { return context_ ? context_->ray.depth : 0; }
    float nextRandom() override { return context_ ? context_->nextRandom() : Illuminator::nextRandom(); }
    void setVolume(VolumeShader* shader) override;
    void getRayTypeFlags(bool& causticsRay, bool& reflectedOrRefracted) override;
    void getRayDifferentials(RayDifferentials& differentials) override;
    void getCameraParams(CameraParams& cameraParams) override;
    bool isRayWeightZero() override;
    void applyMediumAttenuation(KUtils::Color& color, const VolumeSegment& segment) override;

    // ---- Lighting (lighting.cpp) ----

    KUtils::Color computeLighting(const KUtils::Vector& gridPoint, const KUtils::Color& weight,
                                  LightSampleList* samples = nullptr,
                                  LightSelectResults* lightSelect = nullptr) override;

    // ---- Secondary rays (secondary_rays.cpp) ----

    bool traceGlass(const GlassQuery& query, VolumeSegment& segment, ParticleRayInfo& info) override;
    bool traceReflectRefract(const ParticleSurfaceHit& hit, VolumeSegment& segment, ParticleSurfaceRays& rays) override;

    // ---- Render elements (render_elements.cpp) ----

    void beginShading() override;
    void endShading() override;
    void scaleResults(float factor) override;
    void addLightSelect(const KUtils::Color& weight) override;

    /// Empties the light selects that a light-cache lookup is about to fill, and makes them the ones that
    /// `addLightSelect` passes on.
    LightSelectResults& beginCachedLightSelect();

    /// The render flags that hide a volume from a camera, reflection or refraction ray.
    static RenderFlags rayTypeBitsOf(const KUtils::RayState& ray)
    {
        RenderFlags bits;
        bits.set(RenderFlag::HiddenFromCamera, ray.level == 0 && ray.isCameraRay());
        bits.set(RenderFlag::HiddenFromReflections, ray.flags.has(KUtils::RayFlag::Reflection));
        bits.set(RenderFlag::HiddenFromRefractions, ray.flags.has(KUtils::RayFlag::Refraction));
        return bits;
    }

private:
    enum class LightSource { None, Cache, LightingContext };

    VolumeShaderKrael& shader() const { return static_cast<VolumeShaderKrael&>(*volume); }

    bool isLightingSuppressed() const;
    KUtils::KraelContext& placeLightingContext(const KUtils::Vector& gridPoint, const KUtils::Color& weight);
    void detachFromRay(KUtils::KraelContext& lighting, const KUtils::Vector& point, const KUtils::Color& weight);
    void resetResults(KUtils::KraelContext& lighting, bool wantsChannels);
    KUtils::Color gatherLight(KUtils::KraelContext& lighting, const KUtils::Color& weight, LightSampleList* samples);
    void passOnResults(const KUtils::KraelContext& lighting, const KUtils::Color& weight);
    void returnChannels();

    KUtils::KraelContext* context_ = nullptr;
    KUtils::KraelContext* lighting_ = nullptr; ///< The second context. Its channels, if any, are ours too.
    bool keepContext_ = false;
    LightSource latestLight_ = LightSource::None; ///< Of the current sample, which may not have been lit at all.
    LightSelectResults cachedLightSelect_;        ///< Of the latest light-cache lookup, unweighted.
    LightSelectResults gatheredLightSelect_;      ///< What `endShading` hands to the context.
};
