/*
 * Smooths one channel of a frame and compares it with results worked out by hand, once for a dense
 * grid and once for a grid held by the reader library. smooth() sets the grid, asks for its range
 * so that an old one is stored, and then calls smoothGridChannels, so the tests also see whether
 * the range is renewed. Ranges are a minimum and an extent, not a maximum.
 */
#include "cache/smoothing.h"
#include "tests/cache/blend/blend_fixture.h"
#include "tests/support/heap.h"

namespace {

/// The parameter tells whether the reader library holds the grid.
class SmoothingTest : public BlendFixture, public testing::WithParamInterface<bool> {
protected:
    static SmoothingSettings smoke(float threshold, float noise)
    {
        // ChFuel is in the mask although no test here gives it a grid, so an absent channel must
        // be passed over.
        SmoothingSettings settings{.mask = bit(ChSmoke) | bit(ChFuel)};
        settings.threshold[ChSmoke] = threshold;
        settings.noise[ChSmoke] = noise;
        return settings;
    }

    static void smooth(CindraFrameData& frame, const Field& field, float threshold, float noise)
    {
        setGrid(frame, ChSmoke, field, GetParam());
        float range[2];
        frame.getChannelRange(ChSmoke, range); // Known now, and stale afterwards.
        smoothGridChannels(frame, smoke(threshold, noise));
    }
};

INSTANTIATE_TEST_SUITE_P(DenseAndHeld, SmoothingTest, testing::Bool());

TEST_P(SmoothingTest, ThreePassesTurnAnImpulseIntoABinomial)
{
    setResolution({11, 11, 11});
    smooth(
        a, [](int x, int y, int z) { return x == 5 && y == 5 && z == 5; }, 0, 0);

    // Each pass weighs a row by (1, 2, 1) / 4. Three passes give the sixth binomial row, which
    // sums to 64 and reaches 3 voxels from the impulse.
    constexpr float kRow[11] = {0, 0, 1, 6, 15, 20, 15, 6, 1, 0, 0};
    expectGrid(
        a, ChSmoke, [&](int x, int y, int z) { return kRow[x] * kRow[y] * kRow[z] / (64 * 64 * 64); }, 1e-6f);
    float range[2];
    ASSERT_TRUE(a.getChannelRange(ChSmoke, range));
    // The centre holds 20 * 20 * 20 / 64^3 = 8000 / 262144.
    EXPECT_NEAR(range[1], 0.030518f, 1e-6f);
}

TEST_P(SmoothingTest, TheThresholdSelectsSteepVoxelsAndFadesTheAverageIn)
{
    // Beside a unit step the gradient is 1 / sqrt(3), or 1.1 thresholds: one pass, at a tenth of its strength.
    setResolution({3, 3, 8});
    smooth(
        a, [](int, int, int z) { return z >= 4; }, 1 / std::sqrt(3.0f) / 1.1f, 0);

    // At z = 3 the average is 0.25, and a tenth of the way from 0 to it is 0.025. At z = 4 it is
    // 0.75, which gives 0.975. Border voxels keep their values.
    const Field expected = [](int x, int y, int z) {
        const bool isInterior = x == 1 && y == 1;
        return isInterior && z == 3 ? 0.025f : isInterior && z == 4 ? 0.975f : float(z >= 4);
    };
    expectGrid(a, ChSmoke, expected, 1e-6f);
}

TEST_P(SmoothingTest, NoiseCoversItsRangeAndStaysPutWhenTheGridGrows)
{
    setResolution({20, 20, 2}); // No interior, so only the noise acts.
    b.gridTransform.offset = {3, 0, 0};
    smooth(a, uniform(2), 0, 1);
    smooth(b, uniform(2), 0, 1);

    float range[2];
    ASSERT_TRUE(a.getChannelRange(ChSmoke, range));
    // Noise of strength 1 scales the value 2 by factors from 0.5 to 1.5, so the results fill the
    // range from 1 to 3.
    EXPECT_THAT(range[0], testing::AllOf(testing::Ge(1.0f), testing::Lt(1.05f)));
    EXPECT_THAT(range[0] + range[1], testing::AllOf(testing::Gt(2.95f), testing::Le(3.0f)));
    expectGrid(
        b, ChSmoke,
        [&](int x, int y, int z) {
            return x >= 3 ? valueAt(a, ChSmoke, {x - 3, y, z}) : NAN;
        },
        0);
}

TEST_P(SmoothingTest, AChannelWithoutRoomForItsGradientIsLeftAsItWas)
{
    setResolution({8, 8, 8});
    const Field step = [](int, int, int z) { return float(z >= 4); };
    setGrid(a, ChSmoke, step, GetParam());
    {
        // One byte less than a full grid. The channel was set before, as its own grid would not
        // fit either.
        const TestSupport::LimitAllocationSize noGradient(8 * 8 * 8 * sizeof(float) - 1);
        smoothGridChannels(a, smoke(0, 1));
    }
    expectGrid(a, ChSmoke, step, 0); // Not even the noise, which comes first.
}

} // namespace
