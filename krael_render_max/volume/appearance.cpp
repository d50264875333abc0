// From channel values to colours and opacities, by way of ramps, constants and textures.

#include "volume/appearance.h"

#include "volume/channel_samplers.h"

using KUtils::Color;
using KUtils::kBlack;
using KUtils::Vector;

namespace {

/// Fire that absorbs less than this per cell is not there at all.
constexpr float kFaintestFire = 0.001f;

/// A NaN in a cache would make the pixel NaN, and the image's filters spread that over its neighbours.
Color withoutNaN(const Color& color)
{
    return color.map([](float channel) { return std::isnan(channel) ? 0.0f : channel; });
}

} // namespace

Color Appearance::texture(const VolumeShader& volume, TextureSlot slot, const ChannelSample& sample)
{
    return volume.SampleTexture(slot, sample.textureCoords, sample.gridPoint).color;
}

Color Appearance::textureOpacity(const VolumeShader& volume, TextureSlot slot, const ChannelSample& sample,
                                 float length)
{
    // Each cell lets 1 - opacity through, so the cells multiply: 0.5 over a length of 2 gives 1 -
    // 0.5 * 0.5 = 0.75. The clamp keeps the base of the power from going negative, which would
    // give NaN for a fractional length.
    return texture(volume, slot, sample).map([length](float opacity) {
        return 1.0f - std::pow(1.0f - KUtils::clampSafe(opacity, 0.0f, 1.0f), length);
    });
}

Color Appearance::ownFireOpacity(const VolumeShader& volume, const ChannelSample& sample, float stepLength)
{
    if (volume.flags.has(VolumeFlag::FireOpacityFromTexture))
        return textureOpacity(volume, TextureSlot::FireOpacity, sample, stepLength * volume.params.etmult);

    // The ramp holds the logarithm of what one cell lets through, so it scales linearly with the
    // step: -0.5 over 2 cells gives an opacity of 1 - exp(-1), about 0.63. The negated test below
    // also turns a NaN from the ramp into no fire.
    const float logTransmittance = volume.fireOpacityRamp[rampIndex(sample.values[ChannelSlot::Emission])];
    if (!(logTransmittance < -kFaintestFire))
        return kBlack;
    const float opacity = 1.0f - expApprox(logTransmittance * stepLength);
    if (volume.flags.has(VolumeFlag::FireOpacityModulated) && opacity > 0.0f)
        return texture(volume, TextureSlot::FireOpacity, sample) * opacity;
    return Color(opacity);
}

Color VolumeShader::getEmission(const ChannelSample& sample, float stepLength) const
{
    return Appearance::emission(*this, sample, stepLength);
}

// Sources in order of precedence: a replacing texture, the ramp, the cache's colour channels if
// they are in use, and the constant. A modulating texture multiplies whichever of the last three
// was chosen.
Color VolumeShader::getDiffuseColor(const ChannelSample& sample) const
{
    if (flags.has(VolumeFlag::DiffuseFromTexture))
        return Appearance::texture(*this, TextureSlot::Diffuse, sample);

    Color albedo = params.simpleColor;
    if (diffuseRamp)
        albedo = diffuseRamp[rampIndex(sample.values[ChannelSlot::Diffuse])];
    else if (params.diffuseFromColour && params.channelUseMask.has(ChannelRequest::Color))
        albedo = withoutNaN(sample.color());
    return flags.has(VolumeFlag::DiffuseModulated) ? albedo * Appearance::texture(*this, TextureSlot::Diffuse, sample)
                                                   : albedo;
}

Color VolumeShader::getSmokeOpacity(const ChannelSample& sample, float stepLength) const
{
    return Appearance::smokeOpacity(*this, sample, stepLength);
}

bool VolumeShader::getFireOpacity(const ChannelSample& sample, float stepLength, Color& opacity) const
{
    // On every false return `opacity` is left untouched, so the caller must not read it then.
    if (params.fire_opacity_mode != FireOpacityMode::OwnOpacity || !hasFireOpacitySource())
        return false;

    const Color fire = Appearance::ownFireOpacity(*this, sample, stepLength);
    if (!(fire.maxComponent() > kFaintestFire))
        return false;
    opacity = fire;
    return true;
}

Color VolumeShader::getSelfIllumination(const Vector& gridPoint) const
{
    const Vector mapPoint = gridPoint / selfIllumCellSize;
    for (int axis = 0; axis < 3; ++axis) {
        // Points less than one map cell outside the map still get a value: with 8 cells on an
        // axis, positions between -1 and 8 pass. The test is negated so that a NaN position gives
        // black and never reaches the map.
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
    // The distance to the nearest wall, with the last grid point at size - 1. On an axis of 100
    // cells, 97 lies 2 from the far wall; with a width of 8 that fades to 0.25, if no other wall
    // is nearer. Points outside have a negative distance, which is raised to 0 and fades out
    // fully.
    const Vector toWalls = minPerAxis(gridPoint, gridSize.toVector() - Vector(1.0f) - gridPoint);
    const float depth = std::max(0.0f, std::min({toWalls.x, toWalls.y, toWalls.z}));
    return depth < width ? depth / width : 1.0f;
}
