#pragma once

#include "shaders/particles/particle_shader_common.h"
#include "shaders/volume_shader_krael.h"

/// The particles that a shader has built, for the main plug-in to read; see `ParticleShaderCommon`.
class ICindraFXParticleRendData {
public:
    virtual ~ICindraFXParticleRendData() = default;

    virtual int getParticleCount() const = 0;
    virtual bool hasChannel(const char* name) const = 0;
    virtual bool getChannel(const char* name, void* out) const = 0;
};

/// Particles as a volume for the renderer. Fog is marched like any smoke; in the other modes each step of a march is
/// the next surface of a sphere, or the next few points.
class ParticleShaderKrael : public VolumeShaderKrael, public ParticleShaderCommon, public ICindraFXParticleRendData {
public:
    ParticleShaderKrael();
    ~ParticleShaderKrael() override;

    /// Gives back the particles, the liquid and all that the volume holds.
    void releaseFrameData();

    /// Tells the renderer where the built particles are. Their textures move with the liquid, if there is one.
    void updateFrameTransform();

    int getParticleCount() const override { return ParticleShaderCommon::getParticleCount(); }
    bool hasChannel(const char* name) const override { return ParticleShaderCommon::hasChannel(name); }
    bool getChannel(const char* name, void* out) const override { return ParticleShaderCommon::getChannel(name, out); }

    KUtils::Color getDiffuseColor(const ChannelSample& sample) const override;
    bool ignoresVolume(const VolumeShader* other) const override;

    bool shade(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep,
               KUtils::Color* albedo = nullptr) override;
    void shadeStoredPoint(VolumeSegment& segment, Illuminator& illuminator, float time, bool probabilistic) override;
    bool shadeIsosurface(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep) override;

private:
    class PointStep;
    class SphereStep;

    bool shadePoints(VolumeSegment& segment, Illuminator& illuminator, KUtils::Color* albedo);
    bool shadeSpheres(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep,
                      KUtils::Color* albedo);

    /// Whether the step is only measured now, and coloured by `shadeStoredPoint` should it be chosen.
    static bool isColorPostponed(const VolumeSegment& segment)
    {
        return segment.flags.has({SegmentFlag::Color, SegmentFlag::Probabilistic}) &&
               !segment.flags.has(SegmentFlag::Reshading);
    }

    /// Whether the ray stops at one particle, chosen by opacity, instead of compositing them all.
    bool stopsAtRandom(const VolumeSegment& segment, const Illuminator& illuminator) const;

    /// Maps are laid out in the liquid's grid, so that foam and liquid can share one.
    KUtils::Vector toMapSpace(const KUtils::Vector& point) const;
    KUtils::Color colorAt(const KUtils::Vector& point) const;

    /// Makes up for the light that would scatter between particles, where no rays are traced for it.
    float diffuseGain() const { return params.noscatter == Scattering::RayTraced ? 1.0f : params.difmul; }

    /// Fills the render elements for one step. `albedo` and `lit` are weighted by its `opacity` already.
    void writeShadeResult(const VolumeSegment& segment, Illuminator& illuminator, const KUtils::Color& albedo,
                          const KUtils::Color& lit, float opacity) const;
};

/// `a / b` in each channel, with 0 where that would not be finite.
inline KUtils::Color boundedQuotient(const KUtils::Color& a, const KUtils::Color& b)
{
    const auto channel = [&](int i) {
        return std::abs(a[i]) < std::abs(b[i]) * KUtils::kLargeFloat ? a[i] / b[i] : 0.0f;
    };
    return {channel(0), channel(1), channel(2)};
}
