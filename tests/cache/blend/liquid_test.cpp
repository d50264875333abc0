/*
 * Builds a liquid in two source frames, blends them and compares the resulting grids with closed
 * formulas. setLiquid gives both frames equal particles and equal grids of 77, a value far from
 * what the particles should give, so a grid that was only mixed shows at once. The tests then call
 * blend() and read `blended`. The last test makes one allocation after another fail and watches
 * for leaks.
 */
#include "tests/cache/blend/blend_fixture.h"
#include "tests/support/heap.h"

#include <numeric>

namespace PC = ParticleChannels;

namespace {

class LiquidTest : public BlendFixture {
protected:
    /// Both frames get the same particles, and grids of a value that the blend must not show.
    void setLiquid(const Vec3i& resolution, const std::vector<Vector>& positions, const std::vector<float>& viscosities)
    {
        setResolution(resolution);
        std::vector<int64_t> ids(positions.size());
        // Equal IDs and positions in both frames pair each particle with itself, so it stays in
        // place at any weight.
        std::iota(ids.begin(), ids.end(), 0);
        std::vector<Vector> colors;
        // The colour is the viscosity times 1, 2 and 3, so a swapped colour channel shows up as a
        // wrong factor.
        for (const float viscosity : viscosities)
            colors.emplace_back(viscosity, 2 * viscosity, 3 * viscosity);

        for (CindraFrameData* frame : {&a, &b}) {
            for (const int channel : {ChT, ChRed, ChGreen, ChBlue, ChVisc, ChVelX, ChVelY, ChVelZ})
                setGrid(*frame, channel, uniform(77));
            CindraFramePartSys& liquid = addParticles(*frame, "Liquid", positions, ids);
            if (!viscosities.empty()) {
                setParticleChannel(liquid, PC::Viscosity, viscosities);
                setParticleChannel(liquid, PC::Color, colors);
            }
        }
    }

    /// One particle in the middle of each voxel below `height`.
    static std::vector<Vector> filledTo(const Vec3i& resolution, int height)
    {
        const Vec3i filled = {resolution.x, resolution.y, height};
        std::vector<Vector> positions;
        for (int64_t i = 0; i < cellCount(filled); ++i)
            positions.push_back(cellAt(filled, i).toVector() + Vector(0.5f));
        return positions;
    }
};

TEST_F(LiquidTest, ALoneParticleMakesACone)
{
    const Vector p(5.25f, 4.5f, 3.75f);
    // The last three must leave no trace. The one at -0.5 is half a voxel from voxel (0, 1, 1),
    // which would get 1 - 0.5 / 2 = 0.75 if it counted.
    setLiquid({11, 9, 9}, {p, {NAN, 1, 1}, {1e30f, 1, 1}, {-0.5f, 1, 1}}, {});
    const Field cone = [&](int x, int y, int z) {
        return std::max(0.0f, 1 - (p - Vec3i{x, y, z}.toVector()).length() / 2);
    };

    for (const GridBlend method : {GridBlend::Interpolate, GridBlend::Velocity, GridBlend::PreciseTracing}) {
        ASSERT_EQ(blend(0.5f, method), CacheLoadCode::NewFrame);
        expectGrid(*blended, ChT, cone, 1e-5f);
    }
}

TEST_F(LiquidTest, APoolIsFullInsideAndLevelUpToTheWalls)
{
    setLiquid({8, 8, 16}, filledTo({8, 8, 16}, 8), {});
    blend(0.5f);

    expectGrid(
        *blended, ChT, [](int, int, int z) { return z <= 6    ? 1.0f
                                                    : z >= 10 ? 0.0f
                                                              : NAN; }, 0);
    // Each layer must equal its own value at (4, 4), so the surface may not sag at the walls,
    // where neighbours are missing.
    expectGrid(
        *blended, ChT,
        [&](int, int, int z) {
            return valueAt(*blended, ChT, {4, 4, z});
        },
        1e-5f);

    // Only the top layer reaches z = 9. It lies 0.75 half cells below, and a particle's radius is 0.5.
    EXPECT_NEAR(valueAt(*blended, ChT, {4, 4, 9}), 0.5f - 0.75f + 0.5f, 1e-5f);
    // With 0.25 at z = 9, this puts the level of 0.5 between the two layers.
    EXPECT_GT(valueAt(*blended, ChT, {4, 4, 8}), 0.5f);
    EXPECT_EQ(valueAt(*blended, ChVisc, {4, 4, 4}), 77) << "the particles have no viscosity, so the grids are mixed";
}

TEST_F(LiquidTest, ColorAndViscosityReachTwoVoxelsBeyondTheirParticles)
{
    // Both particles lie between voxels 5 and 6 and count equally: (1 + 3) / 2 = 2. Trilinear
    // weights would give voxel 5 a value of 0.8 * 1 + 0.2 * 3 = 1.4 instead.
    setLiquid({13, 13, 13}, {{5.2f, 5.5f, 5.5f}, {5.8f, 5.5f, 5.5f}}, {1, 3});
    blend(0.5f);

    const auto spread = [](float value) -> Field {
        const auto stepsAway = [](int c) { return std::max({5 - c, c - 6, 0}); };
        return [=](int x, int y, int z) { return stepsAway(x) + stepsAway(y) + stepsAway(z) <= 2 ? value : 0.0f; };
    };
    expectGrid(*blended, ChVisc, spread(2), 1e-6f);
    expectGrid(*blended, ChRed, spread(2), 1e-6f);
    expectGrid(*blended, ChBlue, spread(6), 1e-6f);
}

TEST_F(LiquidTest, AnyFailedAllocationLeavesNoLeakOrHang)
{
    setLiquid({4, 4, 4}, filledTo({4, 4, 4}, 1), std::vector(16, 1.0f));
    ASSERT_EQ(blend(0.5f, GridBlend::Velocity), CacheLoadCode::NewFrame); // Sources and registry keep what this makes.
    const auto forgetBlend = [&] {
        releaseAndClear(blended);
        buffers.clear();
        result = {};
        pool.reset(); // It grows with the threads' timing, which would look like a leak.
    };
    forgetBlend();

    int failedBlends = 0;
    bool failed = true;
    // Ends with the first n that exceeds the number of allocations, as then nothing fails.
    for (int n = 1; failed; ++n) {
        SCOPED_TRACE(n);
        // Declared before the pool and the blend, so it is destroyed after forgetBlend() has
        // released what they made.
        const TestSupport::LeakCheck leaks;
        pool.emplace();
        {
            const TestSupport::FailAllocation failure(n);
            // A blend may survive a failed allocation, so only the failed ones are counted.
            if (blend(0.5f, GridBlend::Velocity) == CacheLoadCode::BlendFailed) {
                EXPECT_THAT(result.message.ptr(),
                            testing::StartsWith("Out of memory during frame blending - could not"));
                EXPECT_FALSE(buffers.valid);
                ++failedBlends;
            }
            failed = failure.happened();
        }
        forgetBlend();
    }
    EXPECT_GT(failedBlends, 10);
}

} // namespace
