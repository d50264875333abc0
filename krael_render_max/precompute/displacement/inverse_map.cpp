#include "precompute/displacement/displacement_fields.h"

#include <cmath>

using CDRUtils::Vec3i;
using KUtils::Vector;

namespace {

/// For each cell, the squared distance from its centre to the nearest point that the texture moved into it.
using Misses = CDRUtils::CdrArray<float, int64_t>;
constexpr float kNeverHit = 2e6f;

/// Moves every cell, and has the cell that it lands in remember where its centre came from.
void splatSources(const VolumeShader& volume, TextureSlot level, VolumeShader::VectorArray& sources, Misses& misses)
{
    const Vec3i& size = volume.gridSize;
    forEachCell(size, [&](const Vec3i& cell, int64_t) {
        const KUtils::Color offset = sampleTextureAtCell(volume, level, cell) * volume.params.displmul;
        const Vector landing = cell.toVector() + Vector(offset.r, offset.g, offset.b);
        const auto nearest = [&](int axis) { return KUtils::saturatingCast(std::floor(landing[axis] + 0.5f)); };
        const Vec3i target{nearest(0), nearest(1), nearest(2)};
        if (!containsCell(size, target))
            return;

        const Vector miss = landing - target.toVector();
        if (const int64_t index = cellIndex(size, target); miss.lengthSqr() < misses[index]) {
            misses[index] = miss.lengthSqr();
            sources[index] = cell.toVector() - miss;
        }
    });
}

/// A cell that nothing landed in moves like the nearest that was hit, or stays when none is close.
Vector sourceOfHole(const Vec3i& size, const Vec3i& hole, const VolumeShader::VectorArray& sources,
                    const Misses& misses)
{
    constexpr int kReach = 2;
    constexpr Vec3i kBlock{2 * kReach + 1, 2 * kReach + 1, 2 * kReach + 1};
    Vector source = hole.toVector();
    float nearest = kNeverHit;
    forEachCell(kBlock, [&](const Vec3i& inBlock, int64_t) {
        const Vec3i step = inBlock - Vec3i{kReach, kReach, kReach};
        const float distanceSqr = step.toVector().lengthSqr();
        if (distanceSqr < nearest && containsCell(size, hole + step) &&
            misses[cellIndex(size, hole + step)] < kNeverHit) {
            nearest = distanceSqr;
            source = sources[cellIndex(size, hole + step)] - step.toVector();
        }
    });
    return source;
}

} // namespace

FieldResult calcTextureDisplacement(VolumeShader& volume, TextureSlot level)
{
    const Vec3i& size = volume.gridSize;
    VolumeShader::VectorArray& sources = volume.displacementArrays[VolumeShader::kDisplacementPositions];
    Misses misses;
    if (!misses.setExactSize(cellCount(size), kNeverHit) || !sources.setExactSize(cellCount(size)))
        return FieldResult::NotBuilt;

    splatSources(volume, level, sources, misses);
    forEachCell(size, [&](const Vec3i& cell, int64_t index) {
        if (misses[index] == kNeverHit)
            sources[index] = sourceOfHole(size, cell, sources, misses);
    });
    return FieldResult::Built;
}
