/*
 * Computes a solid texture's colour from a point in texture, object or world space. EvalColor
 * divides the point by the feature size, weightAt turns it into a weight, and that weight blends
 * the low colour into the high one. Noise and checker share one integer lattice, so their results
 * depend on position alone and need no stored state.
 */
#include "host/mainplugin/procedural_map.h"

#include "kutils/numeric.h"
#include "maxsdk/mesh.h"
#include "maxsdk/shade_context.h"

#include <array>

namespace MainPlugin {
namespace {

using LatticePoint = std::array<uint32_t, 3>;

// Negative cells wrap as unsigned numbers: -1 becomes 0xffffffff, and adding 1 gives 0 again, so
// neighbouring cells still agree across zero.
LatticePoint floorToLattice(const Point3& p)
{
    const auto floorOf = [](float x) { return uint32_t(KUtils::saturatingCast(std::floor(x))); };
    return {floorOf(p.x), floorOf(p.y), floorOf(p.z)};
}

/// In [0, 1).
float randomAt(uint32_t x, uint32_t y, uint32_t z)
{
    uint32_t hash = x * 0x8da6b343u ^ y * 0xd8163841u ^ z * 0xcb1ab31fu;
    hash = (hash ^ hash >> 15) * 0x2c1b3c6du;
    hash = (hash ^ hash >> 12) * 0x297a2d39u;
    // Keeps 24 bits, which a float holds exactly; the largest, 0xffffff, stays just below 1
    // instead of rounding up to it.
    return float(hash >> 8) * 0x1p-24f;
}

float valueNoise(const Point3& p)
{
    const auto ease = [](float x) {
        const float fraction = x - std::floor(x);
        // The slope is 0 at both ends, which hides creases at cell borders. A fraction of 0.25
        // becomes 0.15625.
        return fraction * fraction * (3.0f - 2.0f * fraction);
    };
    const LatticePoint cell = floorToLattice(p);
    const Point3 weight(ease(p.x), ease(p.y), ease(p.z));
    const auto alongX = [&](uint32_t y, uint32_t z) {
        return KUtils::lerp(randomAt(cell[0], y, z), randomAt(cell[0] + 1, y, z), weight.x);
    };
    const auto alongY = [&](uint32_t z) { return KUtils::lerp(alongX(cell[1], z), alongX(cell[1] + 1, z), weight.y); };
    return KUtils::lerp(alongY(cell[2]), alongY(cell[2] + 1), weight.z);
}

float fractalNoise(Point3 p, int octaves)
{
    constexpr Point3 kOctaveShift(17.3f, 5.9f, 11.1f); // Keeps the octaves' lattices from lining up.
    float sum = 0.0f;
    float total = 0.0f;
    float amplitude = 1.0f;
    for (int octave = 0; octave < std::max(octaves, 1); ++octave) {
        sum += amplitude * valueNoise(p);
        total += amplitude;
        amplitude *= 0.5f;
        p = p * 2.0f + kOctaveShift;
    }
    // Three octaves weigh 1 + 0.5 + 0.25 = 1.75, so dividing restores the range of a single
    // octave. The minimum of one octave keeps the total above 0.
    return sum / total;
}

} // namespace

float ProceduralMap::weightAt(const Point3& p) const
{
    if (settings_.pattern == Pattern::Noise)
        return fractalNoise(p, settings_.octaves);
    if (settings_.pattern == Pattern::Gradient)
        return KUtils::clampSafe(p.z, 0.0f, 1.0f);
    const LatticePoint cell = floorToLattice(p);
    // Parity alternates between cells that share a face: (1, 0, 0) gives 1 and (1, 1, 0) gives 0.
    // Wrapped negative cells keep their parity.
    return float((cell[0] + cell[1] + cell[2]) & 1);
}

AColor ProceduralMap::EvalColor(ShadeContext& context)
{
    const Point3 p = settings_.space == Space::Texture  ? context.UVW(Mesh::kTextureMapChannel)
                     : settings_.space == Space::Object ? context.PObj()
                                                        : context.PointTo(context.P(), RefFrame::World);
    return AColor(KUtils::lerp(settings_.low, settings_.high, weightAt(p / settings_.size)));
}

} // namespace MainPlugin
