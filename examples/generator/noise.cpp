/*
 * Fills one periodic tile with a sum of random waves, once, so that looking up an eddy later is a
 * single interpolated sample.
 */
#include "examples/generator/noise.h"

namespace Examples {

// A sum of transverse plane waves has no divergence, and whole wave numbers make it periodic.
Eddies::Eddies(uint32_t seed) : tile_({kTileCells + 1, kTileCells + 1, kTileCells + 1})
{
    struct Wave {
        Vector frequency, amplitude;
        float phase;
    };
    std::vector<Wave> waves(96);
    Random random(seed);
    for (Wave& wave : waves) {
        // The length is 4.2 to 9 waves per tile, so rounding cannot make all three components
        // zero.
        const Vector k = normalize(random.inBall()) * (kEddiesPerTile * random.uniform(0.35f, 0.75f));
        wave.frequency = Vector(std::round(k.x), std::round(k.y), std::round(k.z)) * (2 * KUtils::kPi / kTileCells);
        // The cross product makes the wave transverse. Each contributes a mean square of 1/96, so
        // the 96 add up to about 1.
        wave.amplitude = normalize(cross(wave.frequency, random.inBall())) * std::sqrt(2.0f / float(waves.size()));
        wave.phase = random.uniform(0, 2 * KUtils::kPi);
    }
    forEachCell(tile_.size(), 0, [&](const Vec3i& cell, int64_t index) {
        for (const Wave& wave : waves)
            tile_[index] += wave.amplitude * std::sin(dot(wave.frequency, cell.toVector()) + wave.phase);
    });
}

} // namespace Examples
