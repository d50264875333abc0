// Not on Windows: the noise hashes the sine of huge angles, which MinGW's library computes less precisely.

#include "cache/smoothing_noise.h"

#include <gtest/gtest.h>

namespace {

TEST(SmoothingNoise, HasKnownFactors)
{
    // Worked out with arbitrary-precision integers. The last position overflows the hash's seed.
    const std::pair<CDRUtils::Vec3i, float> cases[] = {
        {{0, 0, 0}, 1.3008663f}, {{1, -2, 1000}, 1.4372052f}, {{2, -4, 4000}, 0.8501858f}};

    const SmoothingAddNoiseFunc noise{1.0f, KUtils::Transform::identity()};
    for (const auto& [voxel, factor] : cases) {
        float value = 1.0f;
        noise.apply(value, voxel.x, voxel.y, voxel.z);
        EXPECT_NEAR(value, factor, 1e-6f);
    }
}

} // namespace
