/*
 * Checks the grid that holds, for each cell, the mean offset back along its path while the shutter
 * is open, smoothed afterwards. The fixture sets a uniform wind with a known answer, and build()
 * runs the pass in its own thread pool and returns the cells as a flat list. Tests then change the
 * shutter, velocity, smoothing or thread count. The last one makes memory or time run out.
 */
#include "tests/precompute/watched_volume.h"
#include "tests/support/heap.h"

namespace {

class MotionBlurGrid : public testing::Test {
protected:
    // In half a time unit at speed 8 a path covers 4 cells, so an open time of 0.9 covers 3.6.
    // Samples one cell apart then lie at 0, 1, 2 and 3, with a mean of 1.5.
    MotionBlurGrid()
    {
        volume.params.timeStep = 0.5f;
        setShutter(0.0f, 0.9f);
        volume.velocity = [](const Vector&) { return Vector(8, 0, 0); };
    }

    // The parameters store the shutter as its center and length: 0 to 0.9 becomes 0.45 and 0.9.
    void setShutter(float open, float close)
    {
        volume.params.shutterOffset = (open + close) / 2;
        volume.params.shutterLength = close - open;
    }

    std::vector<Color> build(int smoothing, int threads = 3)
    {
        const ScopedThreadPool pool;
        volume.params.mbsmooth = smoothing;
        EXPECT_FALSE(volume.calcMotionBlurGrid(threads));
        return valuesOf(volume.motionBlurGrid);
    }

    static int64_t at(int x, int y, int z) { return cellIndex(kSize, {x, y, z}); }

    // Three different sizes, so that mixed-up axes would show.
    static constexpr Vec3i kSize{18, 11, 13};
    WatchedVolume volume{kSize};
};

TEST_F(MotionBlurGrid, HoldsTheMeanOffsetBackAlongThePaths)
{
    const Color mean(-1.5f, 0, 0); // Of samples after 0, 1, 2 and 3 cells.
    EXPECT_THAT(build(0).at(at(9, 0, 0)), IsNear(mean, 1e-4f));
    // Cell (9, 5, 6) is at least three cells from each wall, so the whole kernel fits inside and
    // the uniform mean is unchanged.
    const std::vector<Color> blurred = build(3);
    EXPECT_THAT(blurred.at(at(9, 5, 6)), IsNear(mean, 1e-4f));
    // The kernel is (1, 3, 6, 7, 6, 3, 1) / 27, and what falls outside the grid is lost.
    EXPECT_THAT(blurred.at(at(17, 1, 10)), IsNear(mean * (17.0f / 27 * 23 / 27 * 26 / 27), 1e-4f));
    EXPECT_EQ(volume.texts.back(), "Calculating motion blur, pass 4");

    // A shutter of no length still has one instant. At 0.5 the path has gone 4 * 0.5 = 2 cells.
    setShutter(0.5f, 0.5f);
    EXPECT_THAT(build(-1).at(at(9, 5, 6)), IsNear(Color(-2, 0, 0), 1e-4f));
}

TEST_F(MotionBlurGrid, PathsThatCrossSlabsLoseNothing)
{
    setShutter(-0.4f, 0.7f);
    // Reaches a speed of 30 along z, which makes paths up to about 10 of the 13 layers long, while
    // the cells with x up to 2 stand still. Such paths cross from one thread's part of the grid
    // into another's.
    volume.velocity = [](const Vector& p) {
        return Vector(std::sin(p.y), std::cos(p.z), 3 * std::sin(p.x + p.z)) * (p.x > 2 ? p.y : 0.0f);
    };
    // One thread gives the reference. Sixteen are more than the grid has layers.
    const std::vector<Color> expected = build(2, 1), threaded = build(2, 16);
    ASSERT_EQ(threaded.size(), size_t(cellCount(kSize)));
    for (size_t cell = 0; cell < expected.size(); ++cell)
        ASSERT_THAT(threaded[cell], IsNear(expected[cell], 1e-5f));
}

TEST_F(MotionBlurGrid, WildVelocitiesAndShuttersEndSoon)
{
    volume.velocity = [](const Vector& p) {
        // Stepping cell by cell along such paths would take practically forever, so the test only
        // ends if their length is limited. Cells with ordinary speeds lie between the wild ones.
        constexpr float kSpeeds[] = {1e6f, -1e12f, 1e30f, kInfinity, kNaN, 3.0f};
        return Vector(0, kSpeeds[int(p.x) % 6], kSpeeds[int(p.y) % 6]);
    };
    for (const float open : {-0.5f, 40.0f}) {
        setShutter(open, open + 1);
        const std::vector<Color> grid = build(INT32_MAX);
        // A sum is finite only if each channel is, so one test per color finds an infinity or a
        // NaN.
        EXPECT_EQ(std::ranges::count_if(grid, [](const Color& c) { return std::isfinite(c.sum()); }), cellCount(kSize));
    }
}

TEST_F(MotionBlurGrid, LeavesNoGridUnlessItFinishes)
{
    forEachFailingAllocation([&](const FailAllocation& failure) {
        EXPECT_FALSE(volume.calcMotionBlurGrid(1));
        EXPECT_FALSE(volume.progressOpen);
        // Without a failed allocation there must be a grid. With one, a grid may still come out,
        // but then it has to hold the right value.
        EXPECT_TRUE(volume.motionBlurGrid.valid || failure.happened());
        if (volume.motionBlurGrid.valid) {
            // Cell (9, 0, 0) lies on two walls, and at each the kernel keeps only 7 + 6 + 3 + 1 =
            // 17 of its 27 parts.
            EXPECT_NEAR(volume.motionBlurGrid.denseValues()[at(9, 0, 0)].r, -1.5f * KUtils::sqr(17.0f / 27), 1e-4f);
        }
        volume.motionBlurGrid.release();
    });

    const ScopedThreadPool pool;
    for (volume.progress.abortAtPoll = 1; volume.calcMotionBlurGrid(4); ++volume.progress.abortAtPoll) {
        EXPECT_FALSE(volume.motionBlurGrid.valid || volume.progressOpen);
        volume.progress.polls = 0;
    }
    // The loop ends at the first abort poll that a run does not reach, so more than 4 means at
    // least four chances to abort.
    EXPECT_GT(volume.progress.abortAtPoll, 4);
}

} // namespace
