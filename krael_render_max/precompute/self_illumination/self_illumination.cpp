// The light that the fire sheds on its own smoke, on a grid that is coarser than the simulation's.

#include "cdrutils/string.h"
#include "precompute/downsample_grid.h"
#include "precompute/progress_scope.h"
#include "precompute/self_illumination/propagation.h"

#include <cmath>

using CDRUtils::CdrArray;
using CDRUtils::CdrString;
using KUtils::Color;

namespace {

/// From the emission of a cell of the map to its strength as a source. Existing scenes are lit with this.
constexpr float kSourceStrength = 0.41011214f;

/// Empty without fire, and without memory.
CdrArray<SelfIllumSource> findSources(const VolumeShader& volume, const CoarseGrid& map, float emissionScale,
                                      int threads)
{
    CdrArray<SelfIllumSource> sources;
    CdrArray<Color, int64_t, true> emission;
    if (!emission.setExactSize(cellCount(map.size)) ||
        !downsampleEmission(volume, map, emission.data(), volume.params.self_illum_map_min_pow, emissionScale, threads))
        return sources;

    for (int64_t cell = 0; cell < emission.count(); ++cell) {
        if (emission[cell].sum() > 0.0f && !sources.append({cellAt(map.size, cell), emission[cell] * kSourceStrength}))
            break;
    }
    return sources;
}

CdrString progressText(int sources)
{
    // Counts from 500 on move to the next unit: 499 reads as 499, 500 as 0.5K, 1,500 as 1.5K and
    // 500,000 as 0.5M.
    if (sources < 500)
        return CdrString::formatted("Calculating self-illumination from %d cells", sources);
    if (sources < 500'000)
        return CdrString::formatted("Calculating self-illumination from %.1fK cells", sources * 0.001);
    return CdrString::formatted("Calculating self-illumination from %.1fM cells", sources * 0.000001);
}

// The extinction array is converted in place: it first holds the downsampled values, then those
// for the path through one cell of the map. False when memory or the downsampling fails.
bool buildMedium(const VolumeShader& volume, const CoarseGrid& map, int threads, SelfIllumMedium& medium)
{
    medium.size = map.size;
    if (!medium.extinction.setExactSize(cellCount(map.size)) ||
        !downsampleExtinction(volume, map, medium.extinction.data(), threads))
        return false;

    const KUtils::Matrix axes = volume.getObjectTransform(0.0f).m;
    // The mean length of the three axes gives one cell edge: lengths 1, 2 and 3 with a cell size
    // of 4 give 8, so unequal scaling is evened out.
    const float worldCellSize = (axes[0].length() + axes[1].length() + axes[2].length()) * map.cellSize * (1.0f / 3.0f);
    for (int64_t cell = 0; cell < medium.extinction.count(); ++cell) {
        float& extinction = medium.extinction[cell];
        // The value is the logarithm of a transmittance, so -0.1 means an opacity of about 0.095.
        // The test for zero only spares the exponential, which would give 0 as well.
        const bool dense = (extinction == 0.0f ? 0.0f : 1.0f - std::exp(extinction)) > volume.params.skiptransp;
        if (dense)
            medium.region.add(cellAt(map.size, cell));
        // The threshold has to see the value before this scaling. Thin cells become exactly 0; a
        // dense one at -0.1 with an edge of 8 becomes -0.8.
        extinction = dense ? extinction * worldCellSize : 0.0f;
    }
    return medium.buildCellCodes();
}

} // namespace

// True only when the calculation was aborted. Success, no fire and a lack of memory all give
// false.
bool VolumeShader::calcSelfIllumination(float reduction, float emissionScale, int threads)
{
    // Released first, so that no early return leaves the map of an earlier call behind.
    selfIllumMap.release();
    const std::optional<CoarseGrid> map = CoarseGrid::over(gridSize, reduction);
    if (!flags.has(VolumeFlag::GridSet) || !map)
        return false;
    selfIllumMapSize = map->size;
    selfIllumCellSize = map->cellSize;

    const CdrArray<SelfIllumSource> sources = findSources(*this, *map, emissionScale, threads);
    if (sources.empty())
        return false;

    const ProgressScope progress(*this, progressText(sources.count()).ptr());
    SelfIllumMedium medium;
    if (!buildMedium(*this, *map, threads, medium) || !selfIllumMap.allocate(map->size))
        return false;

    MTCalcSelfIllumMap job(medium, sources, params);
    progress.setTotal(sources.count());
    const bool lit = job.illuminate(selfIllumMap.denseValues(), threads, progress.callback());
    const bool aborted = progress.isAborted();
    // A partly lit map is dropped, whether the lighting failed or was aborted.
    if (!lit || aborted)
        selfIllumMap.release();
    return aborted;
}
