/*
 * Builds a frame around a unit direction and computes how much light a smooth surface reflects,
 * without shared state.
 */
#include "shaders/particles/sphere_optics.h"

using KUtils::sqr;
using KUtils::Vector;

KUtils::Matrix makeOrthoBasis(const Vector& direction)
{
    // An axis nearly parallel to `direction` would leave a cross product too short to normalize
    // well.
    const Vector second = normalize(cross(direction, leastAlignedAxis(direction)));
    return {{cross(second, direction), second, direction}};
}

Fresnel computeFresnel(float cosine, float index)
{
    const float incident = KUtils::clampSafe(std::abs(cosine), 0.0f, 1.0f);
    Fresnel fresnel{1.0f, 0.0f, (1.0f - sqr(incident)) / sqr(index)};
    // Reflectance stays 1 here, and the root below never gets a negative argument.
    if (fresnel.isTotalReflection())
        return fresnel;

    const float transmitted = fresnel.transmittedCosine = std::sqrt(1.0f - fresnel.transmittedSineSqr);
    const float perpendicular = (transmitted - incident * index) / (incident * index + transmitted);
    const float parallel = (incident - transmitted * index) / (transmitted * index + incident);
    // Head-on with index 1.5, both amplitudes are -0.2, giving 0.04.
    fresnel.reflectance = KUtils::clampSafe((sqr(perpendicular) + sqr(parallel)) / 2.0f, 0.0f, 1.0f);
    return fresnel;
}
