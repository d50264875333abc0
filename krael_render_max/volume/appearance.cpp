// From channel values to colours and opacities, by way of ramps, constants and textures.

#include "volume/channel_samplers.h"
#include "volume/fast_math.h"
#include "volume/ramp.h"
#include "volume/volume_shader.h"

#include <cmath>

using KUtils::Color;
using KUtils::kBlack;
using KUtils::Vector;

namespace {

/// Fire that absorbs less than this per cell is not there at all.
constexpr float kFaintestFire = 0.001f;

Color texture(const VolumeShader& volume, TextureSlot slot, const ChannelSample& sample)
{
    return volume.SampleTexture(slot, sample.textureCoords, sample.gridPoint).color;
}

/// The transmittance of `length` cells, each with the texture's colour as its opacity.
Color textureTransmittance(const VolumeShader& volume, TextureSlot slot, const ChannelSample& sample, float length)
{
    return texture(volume, slot, sample).map([length](float opacity) {
        return std::pow(1.0f - KUtils::clampSafe(opacity, 0.0f, 1.0f), length);
    });
}

/// The opacity of one step of fire that has a texture or a ramp for it.
Color ownFireOpacity(const VolumeShader& volume, const ChannelSample& sample, float stepLength)
{
    if (volume.flags.has(VolumeFlag::FireOpacityFromTexture)) {
        const float length = stepLength * volume.params.etmult;
        return textureTransmittance(volume, TextureSlot::FireOpacity, sample, length).complement();
    }

    const float logTransmittance = volume.fireOpacityRamp[rampIndex(sample.values[ChannelSlot::Emission])];
    if (!(logTransmittance < -kFaintestFire))
        return kBlack;
    const Color opacity(1.0f - expApprox(logTransmittance * stepLength));
    return volume.flags.has(VolumeFlag::FireOpacityModulated) && opacity.r > 0.0f
               ? opacity * texture(volume, TextureSlot::FireOpacity, sample)
               : opacity;
}

Color fireColour(const VolumeShader& volume, const ChannelSample& sample)
{
    if (volume.flags.has(VolumeFlag::EmissionFromTexture))
        return texture(volume, TextureSlot::Emission, sample) * volume.params.emult;

    const Color colour =
        volume.emissionRamp ? volume.emissionRamp[rampIndex(sample.values[ChannelSlot::Emission])] : sample.colour();
    return volume.flags.has(VolumeFlag::EmissionModulated) ? colour * texture(volume, TextureSlot::Emission, sample)
                                                           : colour;
}

} // namespace

Color VolumeShader::getEmission(const ChannelSample& sample, float stepLength) const
{
    if (!flags.has(VolumeFlag::Emission))
        return kBlack;

    Color emission;
    if (params.fire_opacity_mode != FireOpacityMode::OwnOpacity)
        emission = fireColour(*this, sample);
    else if (hasFireOpacitySource())
        emission = fireColour(*this, sample) * ownFireOpacity(*this, sample, stepLength);
    else
        emission = sample.colour();
    return emission.map([](float channel) { return channel > 0.0f ? channel : 0.0f; });
}

Color VolumeShader::getDiffuseColor(const ChannelSample& sample) const
{
    if (flags.has(VolumeFlag::DiffuseFromTexture))
        return texture(*this, TextureSlot::Diffuse, sample);

    Color albedo = params.simpleColor;
    if (diffuseRamp)
        albedo = diffuseRamp[rampIndex(sample.values[ChannelSlot::Diffuse])];
    else if (params.diffuseFromColour && params.channelUseMask.has(ChannelRequest::Colour))
        albedo = sample.colour();
    return flags.has(VolumeFlag::DiffuseModulated) ? albedo * texture(*this, TextureSlot::Diffuse, sample) : albedo;
}

Color VolumeShader::getSmokeOpacity(const ChannelSample& sample, float stepLength) const
{
    if (flags.has(VolumeFlag::TransparencyFromTexture))
        return textureTransmittance(*this, TextureSlot::Transparency, sample, stepLength).complement();

    const float smoke = sample.values[ChannelSlot::Transparency];
    const float logTransmittance = opacityRamp ? opacityRamp[rampIndex(smoke)] : smoke * params.smoketransp;
    if (!std::islessgreater(logTransmittance, 0.0f)) // The approximation does not give exactly 1 for 0.
        return kBlack;

    const Color opacity(1.0f - expApprox(logTransmittance * stepLength));
    return flags.has(VolumeFlag::TransparencyModulated) && opacity.r > 0.0f
               ? opacity * texture(*this, TextureSlot::Transparency, sample)
               : opacity;
}

bool VolumeShader::getFireOpacity(const ChannelSample& sample, float stepLength, Color& opacity) const
{
    if (params.fire_opacity_mode != FireOpacityMode::OwnOpacity || !hasFireOpacitySource())
        return false;

    const Color fire = ownFireOpacity(*this, sample, stepLength);
    if (!(fire.maxComponent() > kFaintestFire))
        return false;
    opacity = fire;
    return true;
}

Color VolumeShader::getSelfIllumination(const Vector& gridPoint) const
{
    const Vector mapPoint = gridPoint / selfIllumCellSize;
    for (int axis = 0; axis < 3; ++axis) {
        if (!(mapPoint[axis] > -1.0f && mapPoint[axis] < float(selfIllumMapSize[axis])))
            return kBlack;
    }
    return sampleColorChannelsSpline(selfIllumMap, mapPoint);
}

float VolumeShader::getBorderFade(const Vector& gridPoint, float time) const
{
    if (!(params.borderFade > 0.0f))
        return 1.0f;

    const float width = params.borderFade * getGridScale(time);
    const Vector toWalls = minPerAxis(gridPoint, gridSize.toVector() - Vector(1.0f) - gridPoint);
    const float depth = std::max(0.0f, std::min({toWalls.x, toWalls.y, toWalls.z}));
    return depth < width ? depth / width : 1.0f;
}
