#pragma once

#include "cdrutils/vec.h"
#include "volume/particle_rays.h"
#include "volume/render_elements.h"
#include "volume/volume_shader.h"

#include <cstdint>

// Defined on the renderer's side; the shading core only passes null for them.
class LightSampleList;
class LightSelectResults;

/// The kind of ray being shaded, and what is being done for it at the moment.
enum class ShadingFlag : uint32_t {
    BypassLightCache = 0x1,  ///< Light directly: the cache is being filled, or does not suit this ray.
    FixedSampleIndex = 0x2,  ///< `sampleOffset` alone is the renderer's sample index.
    LightingCacheCell = 0x4, ///< The light must not depend on the ray that happened to ask for it.
    SecondaryRay = 0x8,      ///< The ray's depth is above 0.
    OwnVolume = 0x10,        ///< The ray starts in the current volume, which is shadowing itself.
    CausticsRay = 0x20,
    IndirectRay = 0x40, ///< The ray gathers global illumination.
    PrepassRay = 0x80,  ///< The ray fills one of the renderer's own lighting caches.
    CoarseRay = 0x100,  ///< The renderer will be content with a rough answer.
    ShadowRay = 0x200,
};
using ShadingFlags = KUtils::Flags<ShadingFlag>;

/// How a ray's origin and direction change from one pixel to the next.
struct RayDifferentials {
    KUtils::Vector originDx{}, originDy{};
    KUtils::Vector directionDx{}, directionDy{};
};

struct CameraParams {
    bool valid = false;
    KUtils::Transform transform{}; ///< Camera to world; the third axis points along the view.
    float pixelAngle = 0.0f;       ///< Radians; 0 for a parallel projection.
    float pixelSize = 0.0f;        ///< World units; 0 for a perspective projection.
};

/// The contribution of one light to a point.
struct VolumeShader::LightSample {
    KUtils::Color color;
    KUtils::Vector direction; ///< Towards the light, times the sum of the colour's channels.
};

/// Everything that shading one ray needs from the renderer. One thread uses it at a time.
class VolumeShader::Illuminator {
public:
    virtual ~Illuminator() = default;

    /// The light that arrives at a point of the current volume, times `weight`. The weight also tells the renderer
    /// how much effort the sample deserves.
    virtual KUtils::Color computeLighting(const KUtils::Vector& gridPoint, const KUtils::Color& weight,
                                          LightSampleList* samples = nullptr,
                                          LightSelectResults* lightSelect = nullptr) = 0;

    /// 0 for camera rays.
    virtual int getRayDepth() { return 0; }

    /// Uniform in [0, 1).
    virtual float nextRandom();

    /// Called before a volume is shaded.
    virtual void setVolume(VolumeShader* shader) { volume = shader; }

    /// Chooses `renderElementMask` and clears the channels.
    virtual void beginShading() {}

    /// Hands the channels to the renderer.
    virtual void endShading() {}

    /// Dims the colour of a segment's current step by the medium that the ray travels in.
    virtual void applyMediumAttenuation(KUtils::Color& /*colour*/, const VolumeSegment&) {}

    /// False when the ray leaves a glass container before the hit; the segment is then finished with what lies beyond.
    virtual bool traceGlass(const GlassQuery&, VolumeSegment&, ParticleRayInfo&) { return true; }

    /// Traces the rays that leave a particle's surface. False when this ray gets none.
    virtual bool traceReflectRefract(const ParticleSurfaceHit&, VolumeSegment&, ParticleSurfaceRays&) { return false; }

    /// Like the next two, it leaves its outputs alone when there is no answer.
    virtual void getRayTypeFlags(bool& /*causticsRay*/, bool& /*reflectedOrRefracted*/) {}
    virtual void getRayDifferentials(RayDifferentials&) {}
    virtual void getCameraParams(CameraParams&) {}

    virtual bool isRayWeightZero() { return false; }

    /// Multiplies the results that the renderer has gathered for this ray.
    virtual void scaleResults(float /*factor*/) {}

    /// Adds the latest lighting, times `weight`, to the light-select elements.
    virtual void addLightSelect(const KUtils::Color& /*weight*/) {}

    bool wants(RenderElement element) const { return renderElementMask.has(element); }

    RenderElements renderElementMask;
    ShadingFlags flags;
    RenderFlags rayTypeBits; ///< The `HiddenFrom...` flags that apply to this ray.
    float imageX = 0.0f;
    float imageY = 0.0f;
    uint32_t sampleOffset = 0; ///< Added to the renderer's sample index when lighting.
    int32_t threadIndex = 0;
    float jitter = 0.0f;    ///< In [0, 1); all segments of the ray share it.
    uint32_t seed = 7;      ///< The state of `nextRandom`.
    uint32_t stepCount = 0; ///< Gives the lighting of each step a sample index of its own.
    float velocityScale = 1.0f;
    VolumeShader* volume = nullptr;
    KUtils::Color transmittance = KUtils::kWhite; ///< From the ray's start to the current step.
    KUtils::Color diffuseChannel{};               ///< The albedo that the latest light-cache lookup was made for.
    RenderChannels renderChannels;                ///< Of the current step; of the whole ray once it is integrated.
    float extraValue = 0.0f;                      ///< Per-particle data for the renderer's textures.
    CameraParams camera;

protected:
    Illuminator() = default;
    Illuminator(const Illuminator&) = default;
    Illuminator& operator=(const Illuminator&) = default;
};

/// A world-space offset at the segment's current distance, measured in pixels. Zero when the ray has no footprint.
CDRUtils::Vec2f projectToRayFootprint(const VolumeSegment& segment, VolumeShader::Illuminator& illuminator,
                                      const KUtils::Vector& offset);
