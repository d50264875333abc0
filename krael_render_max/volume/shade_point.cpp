// Emission, lighting and render elements of one sample.

#include "volume/shade_point.h"

#include "volume/light_cache.h"

using KUtils::Color;
using KUtils::kBlack;
using KUtils::Vector;
using Illuminator = VolumeShader::Illuminator;

namespace {

/// The elements that only smoke contributes to.
constexpr RenderElement kSmokeElements[] = {RenderElement::Lighting,    RenderElement::TotalLighting,
                                            RenderElement::RawLighting, RenderElement::RawTotalLighting,
                                            RenderElement::DirectLight, RenderElement::RawDirectLight,
                                            RenderElement::GI,          RenderElement::RawGI,
                                            RenderElement::Diffuse};

void setElement(Illuminator& illuminator, RenderElement element, const Color& value)
{
    if (illuminator.wants(element))
        illuminator.renderChannels[element] = value;
}

void scaleElement(Illuminator& illuminator, RenderElement element, const Color& factor)
{
    if (illuminator.wants(element))
        illuminator.renderChannels[element] *= factor;
}

/// How far the sample moves across the image while the shutter is open.
Color imageVelocity(const VolumeShader& volume, const VolumeSegment& segment, Illuminator& illuminator)
{
    const Vector& point = segment.march.point;
    const Vector velocity = volume.getVelocity(point);
    if (velocity == Vector{})
        return kBlack;

    const Vector motion = volume.motionRotation * point + volume.motionTranslation +
                          volume.objectTransforms[0].m * (velocity * illuminator.velocityScale);
    const CDRUtils::Vec2f pixels = projectToRayFootprint(segment, illuminator, motion) * segment.opacity.mean();
    return {pixels.x, pixels.y, 0.0f};
}

/// The world direction in which the smoke thins out.
Color smokeNormal(const VolumeShader& volume, const VolumeSegment& segment, float time, bool probabilistic)
{
    const VolumeSegment::March& march = segment.march;
    const float trueOpacity = march.inverseOpacity > 0.0f ? 1.0f / march.inverseOpacity : 0.0f;
    const float here = probabilistic ? trueOpacity : segment.opacity.mean();
    const float reach = volume.params.sampler == Sampler::Nearest ? 1.0f : 0.01f;

    Vector drop;
    for (int axis = 0; axis < 3; ++axis) {
        Vector neighbor = march.point;
        neighbor[axis] += reach;
        ChannelSample sample;
        volume.sampleChannels(neighbor, sample, volume.textureCoordsRequest() | ChannelRequest::Transparency, nullptr,
                              time);
        drop[axis] = here - volume.getSmokeOpacity(sample, march.stepLength).mean();
    }

    // Next to a cell of infinite density there is no telling the direction.
    const Vector gradient = transpose(volume.worldToGridTransforms[0].m) * drop;
    Vector normal = gradient.isFinite() ? normalizeOrZero(gradient) : Vector{};
    if (volume.flags.has(VolumeFlag::Atmospheric))
        normal *= segment.opacity.mean();
    return {normal.x, normal.y, normal.z};
}

} // namespace

void PointShading::writeUnlitElements(const VolumeShader& volume, const VolumeSegment& segment,
                                      Illuminator& illuminator, float time, bool probabilistic)
{
    setElement(illuminator, RenderElement::SelfIllumination, segment.color);
    setElement(illuminator, RenderElement::ObjectColor, segment.opacity * volume.renderChannelColour);
    if (illuminator.wants(RenderElement::Velocity))
        illuminator.renderChannels[RenderElement::Velocity] = imageVelocity(volume, segment, illuminator);
    if (illuminator.wants(RenderElement::Normal))
        illuminator.renderChannels[RenderElement::Normal] = smokeNormal(volume, segment, time, probabilistic);

    // A step without smoke must not repeat what the previous one left in these.
    for (RenderElement element : kSmokeElements)
        setElement(illuminator, element, kBlack);
}

namespace {

Color scaledAlbedo(const VolumeShader& volume, const ChannelSample& sample, const Color& opacity)
{
    const Color albedo = volume.getDiffuseColor(sample) * opacity;
    return volume.params.noscatter == Scattering::RayTraced ? albedo : albedo * volume.params.difmul;
}

bool receivesLight(const VolumeShader& volume, const Illuminator& illuminator)
{
    return !illuminator.flags.has(ShadingFlag::CausticsRay) || volume.renderFlags.has(RenderFlag::ReceivesCaustics);
}

/// As geometry, an uncached sample on a camera ray is lit when the renderer comes to shade the hit.
bool isLightingDeferred(const VolumeShader& volume, const Illuminator& illuminator)
{
    return !volume.flags.hasAny({VolumeFlag::LightCache, VolumeFlag::Atmospheric}) &&
           !illuminator.flags.hasAny({ShadingFlag::SecondaryRay, ShadingFlag::IndirectRay});
}

bool usesLightCache(const VolumeShader& volume, const Illuminator& illuminator)
{
    return volume.flags.has(VolumeFlag::LightCache) && volume.lightCache &&
           !illuminator.flags.has(ShadingFlag::BypassLightCache);
}

Color cachedLighting(VolumeShader& volume, const Vector& point, Illuminator& illuminator, const Color& opacity,
                     const Color& albedo)
{
    illuminator.diffuseChannel = albedo;
    const Color light = volume.lightCache->lookup(volume, point, illuminator);
    if (!illuminator.renderElementMask.isEmpty()) {
        setElement(illuminator, RenderElement::Lighting, albedo * light);
        setElement(illuminator, RenderElement::TotalLighting, albedo * light);
        setElement(illuminator, RenderElement::RawLighting, opacity * light);
        setElement(illuminator, RenderElement::RawTotalLighting, opacity * light);
        // The lookup has left these four unweighted.
        scaleElement(illuminator, RenderElement::DirectLight, albedo);
        scaleElement(illuminator, RenderElement::RawDirectLight, opacity);
        scaleElement(illuminator, RenderElement::GI, albedo);
        scaleElement(illuminator, RenderElement::RawGI, opacity);
    }
    return albedo * light;
}

Color directLighting(VolumeShader& volume, const Vector& point, Illuminator& illuminator, const Color& opacity,
                     const Color& albedo)
{
    Color lit = illuminator.computeLighting(point, albedo);
    if (volume.hasSelfIllumination())
        lit += albedo * volume.getSelfIllumination(point);

    RenderChannels& channels = illuminator.renderChannels;
    channels[RenderElement::RawGI] *= opacity;
    channels[RenderElement::RawDirectLight] *= opacity;
    setElement(illuminator, RenderElement::Lighting, lit - channels[RenderElement::GI]);
    setElement(illuminator, RenderElement::TotalLighting, lit);
    if (illuminator.renderElementMask.hasAny({RenderElement::RawLighting, RenderElement::RawTotalLighting})) {
        const Color raw = divOrZero(opacity * lit, albedo).map([](float channel) {
            return std::abs(channel) < KUtils::kLargeFloat ? channel : 0.0f;
        });
        channels[RenderElement::RawTotalLighting] = raw;
        channels[RenderElement::RawLighting] = raw - channels[RenderElement::RawGI];
    }
    return lit;
}

} // namespace

bool VolumeShader::isEmissionReplacedByLights(const Illuminator& illuminator) const
{
    return PointShading::isEmissionReplacedByLights(*this, illuminator);
}

void PointShading::addSmoke(VolumeShader& volume, VolumeSegment& segment, Illuminator& illuminator,
                            const ChannelSample& sample)
{
    const Color albedo = scaledAlbedo(volume, sample, segment.opacity);
    setElement(illuminator, RenderElement::Diffuse, albedo);
    if (receivesLight(volume, illuminator) && !isLightingDeferred(volume, illuminator)) {
        volume.addLighting(usesLightCache(volume, illuminator), segment.march.point, illuminator, segment, albedo,
                           segment.color);
    }
}

void VolumeShader::shadePoint(VolumeSegment& segment, Illuminator& illuminator, float time, bool probabilistic,
                              float fade, const ChannelSample& sample)
{
    PointShading::shadePoint(*this, segment, illuminator, time, probabilistic, fade, sample);
}

void VolumeShader::shadeStoredPoint(VolumeSegment& segment, Illuminator& illuminator, float time, bool probabilistic)
{
    const VolumeSegment::March& march = segment.march;
    const bool coarse = illuminator.flags.hasAny({ShadingFlag::IndirectRay, ShadingFlag::CoarseRay});
    ChannelSample sample;
    sampleChannels(march.point, sample, params.channelUseMask | textureCoordsRequest(), nullptr, march.time,
                   coarse ? Sampler::Nearest : params.sampler);
    shadePoint(segment, illuminator, march.time, probabilistic, getBorderFade(march.point, time), sample);
}

void VolumeShader::addLighting(bool useLightCache, const Vector& gridPoint, Illuminator& illuminator,
                               const VolumeSegment& segment, const Color& albedo, Color& color)
{
    color += useLightCache && lightCache ? cachedLighting(*this, gridPoint, illuminator, segment.opacity, albedo)
                                         : directLighting(*this, gridPoint, illuminator, segment.opacity, albedo);
}

Color VolumeShader::shadeOpaquePoint(const Vector& gridPoint, const ChannelSample& sample, float stepLength,
                                     Illuminator& illuminator)
{
    const Color emission = getEmission(sample, stepLength);
    illuminator.setVolume(this);
    setElement(illuminator, RenderElement::SelfIllumination, emission);
    setElement(illuminator, RenderElement::ObjectColor, renderChannelColour);
    if (!flags.has(VolumeFlag::Diffuse))
        return emission;

    const Color albedo = scaledAlbedo(*this, sample, KUtils::kWhite);
    setElement(illuminator, RenderElement::Diffuse, albedo);
    if (!receivesLight(*this, illuminator))
        return emission;

    Color light, lit;
    if (usesLightCache(*this, illuminator)) {
        light = lightCache->lookup(*this, gridPoint, illuminator);
        lit = light * albedo;
    } else {
        lit = illuminator.computeLighting(gridPoint, albedo);
        light = divOrZero(lit, albedo);
    }
    setElement(illuminator, RenderElement::Lighting, lit);
    setElement(illuminator, RenderElement::RawLighting, light);
    return emission + lit;
}
