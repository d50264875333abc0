#pragma once

#include "volume/appearance.h"
#include "volume/illuminator.h"

/// The working of `VolumeShader::shadePoint`. The march shades nearly every step through it, so the emission of a
/// step is found inline; render elements and lighting, which only some volumes and rays need, are calls.
namespace PointShading {

/// The elements that need no lighting.
void writeUnlitElements(const VolumeShader& volume, const VolumeSegment& segment,
                        VolumeShader::Illuminator& illuminator, float time, bool probabilistic);

/// The smoke's albedo and its lighting, added to the step's colour.
void addSmoke(VolumeShader& volume, VolumeSegment& segment, VolumeShader::Illuminator& illuminator,
              const ChannelSample& sample);

inline bool isEmissionReplacedByLights(const VolumeShader& volume, const VolumeShader::Illuminator& illuminator)
{
    return illuminator.flags.has(ShadingFlag::IndirectRay) && volume.flags.has(VolumeFlag::AdditionalLights);
}

/// The fire's share of the step's colour.
[[gnu::always_inline]] inline KUtils::Color weightedEmission(const VolumeShader& volume, const VolumeSegment& segment,
                                                             const ChannelSample& sample, bool probabilistic,
                                                             float fade)
{
    const KUtils::Color emission = Appearance::emission(volume, sample, segment.march.stepLength);
    if (!segment.march.fireOpacity)
        return emission * segment.opacity;
    // It is weighted by the fire's opacity already, which a sample that was chosen by that opacity must undo.
    return (probabilistic ? emission * segment.march.inverseOpacity : emission) * fade;
}

/// What follows once the step's colour holds its fire: the render elements and the smoke's lighting.
[[gnu::always_inline]] inline void shadeBeyondEmission(VolumeShader& volume, VolumeSegment& segment,
                                                       VolumeShader::Illuminator& illuminator, float time,
                                                       bool probabilistic, const ChannelSample& sample)
{
    illuminator.setVolume(&volume);
    if (!illuminator.renderElementMask.isEmpty())
        writeUnlitElements(volume, segment, illuminator, time, probabilistic);
    if (volume.flags.has(VolumeFlag::Diffuse) && !segment.march.fireOpacity)
        addSmoke(volume, segment, illuminator, sample);
}

[[gnu::always_inline]] inline void shadePoint(VolumeShader& volume, VolumeSegment& segment,
                                              VolumeShader::Illuminator& illuminator, float time, bool probabilistic,
                                              float fade, const ChannelSample& sample)
{
    if (!volume.hasFire(FireOpacityMode::FullyVisible)) { // Such fire has had its colour from the march.
        segment.color = isEmissionReplacedByLights(volume, illuminator)
                            ? KUtils::kBlack
                            : weightedEmission(volume, segment, sample, probabilistic, fade);
    }
    shadeBeyondEmission(volume, segment, illuminator, time, probabilistic, sample);
}

} // namespace PointShading
