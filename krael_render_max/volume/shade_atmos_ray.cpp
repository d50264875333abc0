#include "volume/shade_atmos_ray.h"

#include "volume/atmos_ray.h"
#include "volume/fast_math.h"

using KUtils::Color;

int shadeAtmosRay(VolumeShaderBoxTree* boxTree, const KUtils::Vector& start, const KUtils::Vector& end, Color* colour,
                  Color& alpha, VolumeShader::Illuminator& illuminator, float time, VolumeShader* const* volumes,
                  int volumeCount, bool ownShadow, float colourExponent, int probabilisticSamples)
{
    using Kind = AtmosRay::Kind;
    const bool probabilistic = probabilisticSamples > 0;
    AtmosRay ray(!colour         ? Kind::AlphaOnly
                 : probabilistic ? Kind::ProbabilisticColour
                                 : Kind::Colour,
                 illuminator, time);

    alpha = KUtils::kBlack;
    if (volumeCount <= 0 || !ray.BuildSegments({volumes, size_t(volumeCount)}, boxTree, start, end))
        return 0;

    if (!colour) {
        alpha = ray.ShadeAlpha(ownShadow);
        return 1;
    }

    const AtmosRay::Radiance smoke = probabilistic ? ray.ShadeProbabilistic(probabilisticSamples) : ray.Shade();
    alpha = smoke.alpha;
    *colour = *colour * transmittanceOf(alpha) + applyColourExponent(smoke.colour, alpha, colourExponent);
    return ray.segmentCount();
}
