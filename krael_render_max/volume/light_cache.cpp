/*
 * Lights grid cells on demand and blends them into the light at a point. A lookup visits the cells
 * around the point, reads those already stored, and lights and publishes the others. Threads share
 * the cells without locks, so several may light the same cell at once; one result is stored, and
 * each thread blends its own. Without cells that match the volume's grid, lookups light the point
 * directly.
 */
#include "volume/light_cache.h"

#include "cdrutils/log.h"
#include "kutils/seeds.h"
#include "volume/scoped_restore.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>

using KUtils::Color;
using KUtils::Vector;

namespace {

// A cell's red doubles as its state: it is claimed, green and blue are written, and red comes last.
constexpr float kUnlit = -1.0f;
constexpr float kBeingWritten = -std::numeric_limits<float>::infinity();

/// Light above this comes from a source on the cell's very point, and must not spread to the cells around.
constexpr float kBrightestCell = 1e20f;

bool readCell(Color& cell, Color& light)
{
    // Pairs with the release store in `publishCell`: once a real red is seen, green and blue are
    // complete.
    const float red = std::atomic_ref(cell.r).load(std::memory_order_acquire);
    // A cell that is still being written counts as unlit, so the caller computes the light itself
    // instead of waiting.
    if (red == kUnlit || red == kBeingWritten)
        return false;
    light = {red, cell.g, cell.b};
    return true;
}

/// The first thread to finish a cell stores it.
void publishCell(Color& cell, const Color& light)
{
    const std::atomic_ref red(cell.r);
    float expected = kUnlit;
    // Only the winner of this exchange may write green and blue; any other thread drops its result
    // here.
    if (!red.compare_exchange_strong(expected, kBeingWritten, std::memory_order_acquire))
        return;
    cell.g = light.g;
    cell.b = light.b;
    red.store(light.r, std::memory_order_release);
}

} // namespace

Color withSelfIllumination(const VolumeShader& volume, const Vector& point, const Color& light)
{
    return volume.hasSelfIllumination() ? light + volume.getSelfIllumination(point) : light;
}

[[gnu::noinline]] std::optional<Color> lightCacheCell(const VolumeShader& volume, int64_t index,
                                                      VolumeShader::Illuminator& illuminator,
                                                      LightSelectResults* lightSelect)
{
    constexpr ShadingFlags kCellFlags{ShadingFlag::BypassLightCache, ShadingFlag::FixedSampleIndex,
                                      ShadingFlag::LightingCacheCell};
    const ScopedRestore flags(illuminator.flags, illuminator.flags | kCellFlags);
    const ScopedRestore sampleOffset(illuminator.sampleOffset, lightCacheCellSeed(index));

    const Vector point = cellAt(volume.gridSize, index).toVector();
    const float weight = lightCacheCellWeight(volume.params);
    // Dividing undoes the weight: with `subred` at 0.75 the cell is lit at 0.25 and scaled by 4.
    const Color light = illuminator.computeLighting(point, Color(weight), nullptr, lightSelect) * (1.0f / weight);
    // Written as a negation so that NaN is refused too.
    if (!(light.sum() <= kBrightestCell))
        return std::nullopt;
    return withSelfIllumination(volume, point, light);
}

uint32_t lightCacheCellSeed(int64_t cellIndex)
{
    // The unsigned product wraps, so index 65536 squares to 0, as index 0 does.
    const uint32_t square = uint32_t(cellIndex) * uint32_t(cellIndex);
    return KUtils::joinHighHalves(KUtils::seedFromId(square));
}

float lightCacheCellWeight(const VolumeShaderParams& params)
{
    constexpr float kLeastWeight = 0.001f;
    // The lower bound keeps the caller's division finite when `subred` reaches 1.
    return KUtils::clampSafe(1.0f - params.subred, kLeastWeight, 1.0f);
}

void VolumeShader::CdrGridLightCacheBasic::reset()
{
    std::fill(cells_.begin(), cells_.end(), Color(kUnlit));
}

bool VolumeShader::CdrGridLightCacheBasic::allocateGridLightCache(VolumeShader&, const CDRUtils::Vec3i& size)
{
    cells_.clear();
    const int64_t count = checkedVoxelCount(size);
    if (count >= 0 && cells_.setExactSize(count, Color(kUnlit)))
        return true;

    // The product is taken in double, so a size too large for an integer still prints.
    CDRUtils::logMessage("CdrGridLightCacheBasic::allocateGridLightCache: "
                         "Not enough memory for the Volume Light Cache! Requested %.0f\n",
                         double(size.x) * size.y * size.z);
    return false;
}

Color VolumeShader::CdrGridLightCacheBasic::lookup(VolumeShader& volume, const Vector& gridPoint,
                                                   Illuminator& illuminator)
{
    if (cells_.empty() || cells_.count() != cellCount(volume.gridSize))
        return withSelfIllumination(volume, gridPoint, illuminator.computeLighting(gridPoint, KUtils::kWhite));

    Color sum = KUtils::kBlack;
    bool cacheable = true;
    volume.getCellWeights(gridPoint).forEachCorner([&](int64_t index, float weight) {
        Color light;
        if (!readCell(cells_[index], light)) {
            // Once a corner is refused, `cacheable` stays false: later unlit corners are skipped
            // and the sum is discarded. The refused cell stays unlit, so later lookups try it
            // again.
            const std::optional<Color> fresh = cacheable ? lightCacheCell(volume, index, illuminator) : std::nullopt;
            cacheable = fresh.has_value();
            if (!cacheable)
                return;
            light = *fresh;
            publishCell(cells_[index], light);
        }
        sum += light * weight;
    });
    return cacheable ? sum : illuminator.computeLighting(gridPoint, KUtils::kWhite);
}
