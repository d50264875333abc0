#pragma once

#include "volume/grid_ray.h"

class VolumeShader;
class VolumeShaderWrappingBox;

/// A volume whose grid box a ray crosses.
struct VolumeShaderBBoxIntersectEntry {
    VolumeShader* volume;
    VolumeShaderWrappingBox* wrappingBox;
    GridRay ray; ///< In the volume's grid space at time 0, clipped to its grid box and to the range of the query.
};
