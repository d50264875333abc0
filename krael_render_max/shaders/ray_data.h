#pragma once

#include "shaders/illuminator_krael.h"

/// What a volume knows of one ray, from the hit that it reported until the ray is shaded or carried on.
struct VolumeShaderKrael::RayData {
    VolumeSegment segment;

    // An isosurface hit lies at `segment.ray.tEnd`.
    Crossing side = Crossing::Any; ///< What the ray looks for next: `Leaving` when it is inside the liquid.
    KUtils::Vector normal{};       ///< Outwards; in grid space, or in gizmo space on a face of the cutter.

    // A volumetric hit lies at `segment.ray.t`.
    IlluminatorKrael illuminator;
    float exitDistance = 0.0f; ///< Where the ray leaves the grid, wherever it ends.
    float stretchEnd = 0.0f;   ///< Where it leaves the grid or, before that, what the cutter keeps.
};

constexpr Crossing opposite(Crossing side)
{
    return side == Crossing::Leaving ? Crossing::Entering : Crossing::Leaving;
}
