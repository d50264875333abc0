#pragma once

#include "volume/volume_shader.h"

class VolumeShaderBoxTree;

/// With more volumes than this a ray asks the box tree, if that is enabled, instead of testing each one.
inline constexpr int kMaxVolumesWithoutBoxTree = 10;

/// Shades the world-space stretch from `start` to `end` through any number of volumes, which may overlap.
///
/// `color` comes in as what lies behind the stretch and goes out as what is seen through it. Null asks for `alpha`
/// only, as shadow rays do; `ownShadow` then says that the light is the fire's own. A `probabilisticSamples` of N
/// lights only N points, chosen in proportion to how much they show. `boxTree` may be null.
///
/// Returns the number of segments of a colour ray, 1 for a shadow ray, and 0 when no volume was crossed.
/// Takes no lock, and allocates nothing for up to 16 segments.
///
/// The way from here to a colour:
///
///     atmos_ray_segments.cpp   cuts the ray into one segment for each volume, by grid box and gizmo
///     atmos_ray_color.cpp      composites the steps of all segments, nearest first (shadows: atmos_ray_shadow.cpp)
///     march.cpp                finds a segment's next visible step
///     sampling.cpp             reads the channels there
///     appearance.h             turns their values into opacity and emission
///     shade_point.cpp          adds the light, and fills the render elements
int shadeAtmosRay(VolumeShaderBoxTree* boxTree, const KUtils::Vector& start, const KUtils::Vector& end,
                  KUtils::Color* color, KUtils::Color& alpha, VolumeShader::Illuminator& illuminator, float time,
                  VolumeShader* const* volumes, int volumeCount, bool ownShadow = false, float colorExponent = 1.0f,
                  int probabilisticSamples = 0);
