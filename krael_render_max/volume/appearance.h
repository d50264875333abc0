#pragma once

#include "volume/fast_math.h"
#include "volume/ramp.h"
#include "volume/volume_shader.h"

#include <cmath>

/// The working of `VolumeShader::getSmokeOpacity` and `getEmission`. Every step of a march needs them, so ramps and
/// constants are handled inline; textures cost far more than a call.
namespace Appearance {

KUtils::Color texture(const VolumeShader& volume, TextureSlot slot, const ChannelSample& sample);

/// The opacity of `length` cells, each of which has the texture's colour as its opacity.
KUtils::Color textureOpacity(const VolumeShader& volume, TextureSlot slot, const ChannelSample& sample, float length);

/// The opacity of one step of fire that has a texture or a ramp for it.
KUtils::Color ownFireOpacity(const VolumeShader& volume, const ChannelSample& sample, float stepLength);

/// The smoke's opacity over one step as its transparency channel gives it, through the opacity ramp or the constant,
/// before any texture has its say.
[[gnu::always_inline]] inline float channelOpacity(const VolumeShader& volume, const ChannelSample& sample,
                                                   float stepLength)
{
    const float smoke = sample.values[ChannelSlot::Transparency];
    const float logTransmittance =
        volume.opacityRamp ? volume.opacityRamp[rampIndex(smoke)] : smoke * volume.params.smoketransp;
    if (!std::islessgreater(logTransmittance, 0.0f)) // The approximation does not give exactly 1 for 0.
        return 0.0f;
    return 1.0f - expApprox(logTransmittance * stepLength);
}

[[gnu::always_inline]] inline KUtils::Color smokeOpacity(const VolumeShader& volume, const ChannelSample& sample,
                                                         float stepLength)
{
    if (volume.flags.has(VolumeFlag::TransparencyFromTexture)) [[unlikely]]
        return textureOpacity(volume, TextureSlot::Transparency, sample, stepLength);

    const float opacity = channelOpacity(volume, sample, stepLength);
    if (volume.flags.has(VolumeFlag::TransparencyModulated) && opacity > 0.0f) [[unlikely]]
        return texture(volume, TextureSlot::Transparency, sample) * opacity;
    return KUtils::Color(opacity);
}

/// The fire's colour from its ramp, or else from the colour channels, before any texture has its say.
[[gnu::always_inline]] inline KUtils::Color channelFireColor(const VolumeShader& volume, const ChannelSample& sample)
{
    return volume.emissionRamp ? volume.emissionRamp[rampIndex(sample.values[ChannelSlot::Emission])] : sample.color();
}

[[gnu::always_inline]] inline KUtils::Color fireColor(const VolumeShader& volume, const ChannelSample& sample)
{
    if (volume.flags.has(VolumeFlag::EmissionFromTexture)) [[unlikely]]
        return texture(volume, TextureSlot::Emission, sample) * volume.params.emult;

    KUtils::Color color = channelFireColor(volume, sample);
    if (volume.flags.has(VolumeFlag::EmissionModulated)) [[unlikely]]
        color *= texture(volume, TextureSlot::Emission, sample);
    return color;
}

[[gnu::always_inline]] inline KUtils::Color emission(const VolumeShader& volume, const ChannelSample& sample,
                                                     float stepLength)
{
    if (!volume.flags.has(VolumeFlag::Emission))
        return KUtils::kBlack;
    if (volume.params.fire_opacity_mode != FireOpacityMode::OwnOpacity)
        return positivePart(fireColor(volume, sample));
    if (volume.hasFireOpacitySource())
        return positivePart(fireColor(volume, sample) * ownFireOpacity(volume, sample, stepLength));
    return positivePart(sample.color());
}

/// `emission` for a volume whose fire has no textures and no opacity of its own.
[[gnu::always_inline]] inline KUtils::Color untexturedEmission(const VolumeShader& volume, const ChannelSample& sample)
{
    return volume.flags.has(VolumeFlag::Emission) ? positivePart(channelFireColor(volume, sample)) : KUtils::kBlack;
}

} // namespace Appearance
