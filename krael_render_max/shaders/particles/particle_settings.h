#pragma once

#include "kutils/flags.h"
#include "volume/volume_flags.h"

#include <cstdint>

/// The values of the "mode" parameter.
enum class ParticleMode : int32_t {
    Bubbles = 0, ///< Spheres, each surface on its own.
    Cells = 1,   ///< Spheres that share a wall where they overlap.
    Drops = 2,   ///< The union of the spheres, as solid liquid.
    Points = 3,  ///< Smaller than a pixel, and gathered along each ray.
    Fog = 4,     ///< Splatted into a grid that renders as smoke.
};

constexpr bool isSphereMode(ParticleMode mode)
{
    return mode != ParticleMode::Points && mode != ParticleMode::Fog;
}

enum class ParticleFlag : uint32_t {
    DropInsideLiquid = 0x1,
    DropOutsideLiquid = 0x2,
    OnlyAboveSizeLimit = 0x4,
    OnlyUpToSizeLimit = 0x8,
    RandomTime = 0x10, ///< Each ray picks its own time in the shutter, because the renderer gives it none.
    ReflectionMap = 0x20,
    EnvironmentMap = 0x40,
    ColorMap = 0x80,
};
using ParticleFlags = KUtils::Flags<ParticleFlag>;

/// What the texture slots mean to a particle shader.
namespace ParticleMap {
inline constexpr TextureSlot kReflection{0};
inline constexpr TextureSlot kEnvironment{1};
inline constexpr TextureSlot kColor{2};
inline constexpr int kCount = 3;
} // namespace ParticleMap

/// How particles are shaded. Fields that mirror a parameter carry its name.
struct ParticleSettings {
    ParticleMode mode = ParticleMode::Points;
    ParticleFlags flags;

    // Spheres.
    float minw = 0.01f;   ///< Reflections and refractions that weigh less are not traced.
    int bounces = 1;      ///< Of such rays, from particle to particle.
    float ri = 2.0f;      ///< Index of refraction.
    float hlwidth = 0.5f; ///< Of the highlights, roughly in radians.
    float hlmult = 1.0f;

    // Points.
    float ptAlpha = 0.5f;       ///< The opacity of a point that fills a ray's footprint.
    float ptSize = 1.0f;        ///< The footprint's radius in pixels.
    float ptShadStren = 1.0f;   ///< Scales the footprint of shadow and GI rays.
    float ptSizeExtra = 0.0f;   ///< World units by which a ray may miss a point.
    bool depthAlongView = true; ///< Pixels grow with the depth along the view, not with the distance to the camera.

    // Count multiplication.
    bool cntmul_inc_meth = true; ///< New particles blend their neighbours instead of copying one.
    int cntmul_inc_nbrs = 6;     ///< The particle itself included.
};

/// How stored particles become render particles.
struct CollectSettings {
    float cntmul = 1.0f; ///< Below 1, the fraction to keep.
    float vertoffs = 0.0f;

    float szmul = 1.0f;
    float szadd = 0.0f;
    bool szmul_pa = false;   ///< The size-by-age table replaces `szmul`.
    bool ignoresize = false; ///< The multiplier alone is the size.
    float szvar = 0.0f;      ///< Sizes grow at random by up to this fraction.
    float szdist = 1.0f;     ///< The higher, the rarer the large ones.
    float szlimit = 0.0f;
    float pvar = 0.0f; ///< Cell weights grow at random by up to this fraction, which bends the walls.

    float mbstep = 1.0f; ///< World units between the motion-blur copies of a point.
    int mblimit = 1;     ///< The most copies.
};
