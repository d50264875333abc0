#include "volume/shade_atmos_ray.h"

#include "volume/atmos_ray.h"
#include "volume/fast_math.h"

using KUtils::Color;

int shadeAtmosRay(VolumeShaderBoxTree* boxTree, const KUtils::Vector& start, const KUtils::Vector& end, Color* color,
                  Color& alpha, VolumeShader::Illuminator& illuminator, float time, VolumeShader* const* volumes,
                  int volumeCount, bool ownShadow, float colorExponent, int probabilisticSamples)
{
    using Kind = AtmosRay::Kind;
    const bool probabilistic = probabilisticSamples > 0;
    AtmosRay ray(!color ? Kind::AlphaOnly : probabilistic ? Kind::ProbabilisticColor : Kind::Color, illuminator, time);

    alpha = KUtils::kBlack;
    if (volumeCount <= 0 || !ray.BuildSegments({volumes, size_t(volumeCount)}, boxTree, start, end))
        return 0;

    if (!color) {
        alpha = ray.ShadeAlpha(ownShadow);
        return 1;
    }

    const AtmosRay::Radiance smoke = probabilistic ? ray.ShadeProbabilistic(probabilisticSamples) : ray.Shade();
    alpha = smoke.alpha;
    *color = *color * transmittanceOf(alpha) + applyColorExponent(smoke.color, alpha, colorExponent);
    return ray.segmentCount();
}
