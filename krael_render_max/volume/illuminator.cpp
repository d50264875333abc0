/*
 * Draws random numbers by advancing the illuminator's own seed, and expresses world offsets in
 * pixels using the ray's differentials.
 */
#include "volume/illuminator.h"

#include "kutils/seeds.h"

#include <cmath>

using KUtils::Vector;

float VolumeShader::Illuminator::nextRandom()
{
    seed = KUtils::nextSeed(seed);
    return float(seed * 0x1p-32) * 0.999999f; // The largest seeds would round to 1.
}

CDRUtils::Vec2f projectToRayFootprint(const VolumeSegment& segment, VolumeShader::Illuminator& illuminator,
                                      const Vector& offset)
{
    RayDifferentials differentials;
    illuminator.getRayDifferentials(differentials);
    const Vector u = differentials.directionDy * segment.ray.t + differentials.originDy;
    const Vector v = differentials.directionDx * segment.ray.t + differentials.originDx;
    const Vector normal = cross(u, v);

    // Crossing with u cancels the offset's share along u, so x measures the share along v. Zero
    // differentials give 0/0, which the finite test turns into zero.
    const CDRUtils::Vec2f pixels =
        CDRUtils::Vec2f{dot(cross(u, offset), normal), dot(cross(v, offset), normal)} / normal.lengthSqr();
    return std::isfinite(pixels.x) && std::isfinite(pixels.y) ? pixels : CDRUtils::Vec2f{};
}
