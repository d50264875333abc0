/*
 * Shades ray steps through particles and reports the built box to the renderer. Fog goes to the
 * VolumeShader base, while points and spheres have their own step functions behind shade. When a
 * step's colour is postponed, shade saves where the step began in the segment, and
 * shadeStoredPoint later rewinds to that place and runs the same step again with colour.
 * updateFrameTransform reads `gridBox` and GridSet, so it must follow the tree build.
 */
#include "shaders/particles/particle_shader_krael.h"

#include "cdrutils/log.h"

using KUtils::Color;
using KUtils::kBlack;
using KUtils::Transform;
using KUtils::Vector;

// VolumeShaderKrael is the first base and so is already constructed when its reference is passed
// on here.
ParticleShaderKrael::ParticleShaderKrael() : ParticleShaderCommon(static_cast<VolumeShader&>(*this))
{
    flags.set(VolumeFlag::IdentityTransforms);
}

ParticleShaderKrael::~ParticleShaderKrael()
{
    releaseFrameData();
}

void ParticleShaderKrael::releaseFrameData()
{
    using enum ParticleStatistics::Counter;
    // The counts go on until the next tree is built, so a shader that is released twice logs them twice.
    CDRUtils::logMessage("# Particle Shader %x stats (shadow/direct):\n steps:%u/%u collected prt:%u/%u cycles:%u/%u\n",
                         uint32_t(uintptr_t(this)), statistics.total(kSteps, false), statistics.total(kSteps, true),
                         statistics.total(kPoints, false), statistics.total(kPoints, true),
                         statistics.total(kCycles, false), statistics.total(kCycles, true));
    clearParticles();
    releaseLiquid();
    releaseVolumeShader();
}

void ParticleShaderKrael::updateFrameTransform()
{
    // An empty box stands for a frame without particles, or one whose build did not get as far as
    // setting GridSet.
    worldBox = flags.has(VolumeFlag::GridSet) ? gridBox : KUtils::Box::empty();
    shadeInstance.setTransforms(Transform::identity(), Transform::identity());
    // This replaces the identity set just above, and the cast requires the liquid's volume to be a
    // VolumeShaderKrael.
    if (liquid.volume)
        shadeInstance.transforms = static_cast<const VolumeShaderKrael*>(liquid.volume)->shadeInstance.transforms;
}

Color ParticleShaderKrael::getDiffuseColor(const ChannelSample& sample) const
{
    if (!settings.flags.has(ParticleFlag::ColorMap))
        return VolumeShader::getDiffuseColor(sample);
    return SampleTexture(ParticleMap::kColor, sample.gridPoint, sample.gridPoint).color;
}

bool ParticleShaderKrael::ignoresVolume(const VolumeShader* other) const
{
    // `other` is tested first because without a liquid both pointers could be null and would
    // compare equal.
    return other && other == liquid.volume && flags.has(VolumeFlag::NoLiquidShadows);
}

bool ParticleShaderKrael::shade(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep,
                                Color* albedo)
{
    if (!sphereTree.isMotionBlurred())
        time = 0.0f;
    // Counted ahead of the early returns, so fog steps, skipped secondary rays and the repeats
    // from shadeStoredPoint are included.
    statistics.add(ParticleStatistics::kSteps, segment.wantsColor(), illuminator.threadIndex, 1);
    // Otherwise writeShadeResult could take a velocity left by an earlier step for this one's.
    segment.flags.clear(SegmentFlag::HasVelocity);

    // Unless scattering is ray traced, a secondary ray passes straight to its end without meeting
    // a particle, in fog too. diffuseGain stands in for the light this leaves out.
    if (illuminator.flags.has(ShadingFlag::SecondaryRay) && params.noscatter != Scattering::RayTraced) {
        segment.ray.t = segment.ray.tEnd;
        segment.flags.set(SegmentFlag::Finished);
        return false;
    }
    if (settings.mode == ParticleMode::Fog)
        return VolumeShader::shade(segment, illuminator, time, firstStep, albedo);

    // In the segment, not by thread: before this step is coloured, the thread may trace other rays through the shader.
    if (isColorPostponed(segment))
        segment.particleStepStart = {segment.particles, segment.ray.t, firstStep};

    return settings.mode == ParticleMode::Points ? shadePoints(segment, illuminator, albedo)
                                                 : shadeSpheres(segment, illuminator, time, firstStep, albedo);
}

void ParticleShaderKrael::shadeStoredPoint(VolumeSegment& segment, Illuminator& illuminator, float time,
                                           bool probabilistic)
{
    if (settings.mode == ParticleMode::Fog)
        return VolumeShader::shadeStoredPoint(segment, illuminator, time, probabilistic);

    // `start` holds the state from before the step, while the segment has moved on to the step's
    // end.
    const VolumeSegment::ParticleStepStart start = segment.particleStepStart;
    // Restoring the older number with the rest could make the repeated step choose differently
    // from the first.
    const float random = segment.particles.random; // A first step has drawn it since.
    segment.particles = start.particles;
    segment.particles.random = random;
    segment.ray.t = start.t;
    segment.flags.clear(SegmentFlag::Finished);

    illuminator.setVolume(this);
    // With this flag isColorPostponed is false, so shade computes the colour now and does not save
    // a new start.
    segment.flags.set(SegmentFlag::Reshading);
    shade(segment, illuminator, time, start.firstStep);
    segment.flags.clear(SegmentFlag::Reshading);

    // The step was already chosen by its opacity, so the weight is divided out: a colour of 0.2 at
    // opacity 0.25 becomes 0.8 at opacity 1. Zero opacity gives black.
    segment.color = boundedQuotient(segment.color, segment.opacity);
    segment.opacity = KUtils::kWhite;
}

bool ParticleShaderKrael::shadeIsosurface(VolumeSegment& segment, Illuminator& illuminator, float time, bool firstStep)
{
    return settings.mode == ParticleMode::Fog ? VolumeShader::shadeIsosurface(segment, illuminator, time, firstStep)
                                              : shade(segment, illuminator, time, firstStep);
}

bool ParticleShaderKrael::stopsAtRandom(const VolumeSegment& segment, const Illuminator& illuminator) const
{
    // Probabilistic segments are left out, as they already choose among whole steps.
    // ProbabilisticPrimary has no effect without ProbabilisticBounces.
    return segment.wantsColor() && !segment.flags.has(SegmentFlag::Probabilistic) &&
           flags.has(VolumeFlag::ProbabilisticBounces) &&
           (illuminator.flags.has(ShadingFlag::SecondaryRay) || flags.has(VolumeFlag::ProbabilisticPrimary));
}

Vector ParticleShaderKrael::toMapSpace(const Vector& point) const
{
    return liquid.volume && liquid.frame ? liquid.volume->getWorldToGridTransform(0.0f) * point : point;
}

Color ParticleShaderKrael::colorAt(const Vector& point) const
{
    if (!settings.flags.has(ParticleFlag::ColorMap))
        return params.simpleColor;
    const Vector mapPoint = toMapSpace(point);
    return SampleTexture(ParticleMap::kColor, mapPoint, mapPoint).color;
}

void ParticleShaderKrael::writeShadeResult(const VolumeSegment& segment, Illuminator& illuminator, const Color& albedo,
                                           const Color& lit, float opacity) const
{
    using enum RenderElement;
    if (illuminator.renderElementMask.isEmpty() || illuminator.flags.has(ShadingFlag::SecondaryRay))
        return;

    RenderChannels& channels = illuminator.renderChannels;
    // RawGI arrives unweighted, unlike `albedo` and `lit`. This has to come before the
    // subtractions below, which use GI and RawGI; after cached light both are black, so Lighting
    // equals `lit`.
    if (!flags.has(VolumeFlag::LightCache) || illuminator.flags.has(ShadingFlag::BypassLightCache))
        channels[RawGI] *= opacity;
    else
        channels[GI] = channels[RawGI] = kBlack; // Cached light does not tell them from the rest.

    channels[Diffuse] = albedo;
    if (illuminator.wants(Lighting))
        channels[Lighting] = lit - channels[GI];
    if (illuminator.wants(TotalLighting))
        channels[TotalLighting] = lit;
    if (illuminator.renderElementMask.hasAny({RawLighting, RawTotalLighting})) {
        // Both inputs carry the opacity, so their quotient loses it and it is multiplied back.
        // Light 2 on colour 0.5 at opacity 0.25 gives `lit` 0.25 and `albedo` 0.125, hence 0.25 *
        // 0.25 / 0.125 = 0.5, which is 2 * 0.25.
        channels[RawTotalLighting] = boundedQuotient(lit * opacity, albedo);
        channels[RawLighting] = channels[RawTotalLighting] - channels[RawGI];
    }

    // As geometry, the renderer asks for the velocity of the hit itself.
    if (flags.has(VolumeFlag::Atmospheric) && illuminator.wants(Velocity)) {
        constexpr float kSlowest = 1e-7f;
        // A slower or missing velocity still writes zeros, so that no older value stays in the
        // channel.
        const bool moves = segment.flags.has(SegmentFlag::HasVelocity) && segment.velocity.length() >= kSlowest;
        const CDRUtils::Vec2f pixels =
            moves ? projectToRayFootprint(segment, illuminator, segment.velocity) * opacity : CDRUtils::Vec2f{};
        channels[Velocity] = {pixels.x, pixels.y, 0.0f};
    }
}
