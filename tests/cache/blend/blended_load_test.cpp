/*
 * Writes small cache files to a temporary folder and loads them at fractional times through
 * CacheFrameLoader, which picks the two neighbouring frames and blends them. The tests look at the
 * value of one smoky voxel, at the returned code and at the number of registered frames, to see
 * what was read, reused or let go. They cover reuse between loads, missing, damaged and mismatched
 * files, header-only loads, and smoothing.
 */
#include "cache/frame_loader.h"
#include "host/cachewriter/cache_writer.h"
#include "tests/cache/blend/blend_fixture.h"
#include "tests/support/log_capture.h"

namespace {

class BlendedLoadTest : public testing::Test {
protected:
    static constexpr Vec3i kCenter = {2, 2, 2};

    // Fits one-digit numbers only: 1 gives smoke_0001.ovr, which fills the four places of the
    // pattern.
    std::string pathOf(int frame) const { return dir.file("smoke_000" + std::to_string(frame) + ".ovr"); }

    /// The frame's only smoke is `amount` in the middle voxel.
    void writeFrame(int number, float amount, float cellSize = 1.0f) const
    {
        CacheWriter::Frame frame({5, 5, 5});
        frame.frameNumber = number;
        frame.standOnOrigin(cellSize);
        frame.addGrid(ChSmoke, [&](int x, int y, int z) { return Vec3i{x, y, z} == kCenter ? amount : 0.0f; });
        // Still air, but present, so that the velocity methods have the channels they need.
        for (const Enum channel : {ChVelX, ChVelY, ChVelZ})
            frame.addGrid(channel, uniform(0));
        CacheWriter::write(pathOf(number), frame);
    }

    CacheLoadCode load(CacheFrameLoader& target, float frame, GridBlend method = GridBlend::Interpolate,
                       bool headerOnly = false) const
    {
        CacheLoadResult result;
        // One frame is 160 units of cache time, so 1.25 becomes 200.
        target.loadFrame(result, {.cacheTime = int(frame * 160),
                                  .pattern = pattern.c_str(),
                                  .mapping = "",
                                  .blendMode = int(method),
                                  .headerOnly = headerOnly});
        return result.code;
    }

    static float smokeOf(CacheFrameLoader& target) { return valueAt(*target.currentFrame, ChSmoke, kCenter); }

    TestSupport::ScopedThreadPool pool;
    TestSupport::TempDir dir;
    const std::string pattern = dir.file("smoke_####.ovr");
    CacheFrameLoader loader;
};

TEST_F(BlendedLoadTest, KeepsSourcesAndBuffersUntilThePairChanges)
{
    for (const int frame : {1, 2, 3})
        writeFrame(frame, float(4 * frame));

    // The centres hold 4, 8 and 12. A quarter of the way from 4 to 8 is 5.
    ASSERT_EQ(load(loader, 1.25f), CacheLoadCode::NewFrame);
    EXPECT_FLOAT_EQ(smokeOf(loader), 5);
    loader.blendSourceA->infoString = "first read";

    // The mark exists in memory only, so it reaches this blend only if source A was not read from
    // its file again.
    load(loader, 1.5f, GridBlend::Velocity);
    EXPECT_STREQ(loader.currentFrame->infoString.ptr(), "first read");
    ASSERT_TRUE(loader.blendBuffers.valid);

    // A planted source shows whether the buffers are used again.
    loader.blendBuffers.sources[ChSmoke][cellIndex({5, 5, 5}, kCenter)] = {3, 2, 2};
    // At weight 0.75 the planted source moves the reading point from x = 2 to 2.75. Frame 1 has 4
    // at x = 2 and 0 at x = 3, which gives 1; a new search in still air would give 4.
    load(loader, 1.75f, GridBlend::Velocity);
    EXPECT_FLOAT_EQ(smokeOf(loader), 1);
    // The new pair must search afresh. Still air then leads to the centre of frame 2, which holds
    // 8.
    load(loader, 2.75f, GridBlend::Velocity);
    EXPECT_FLOAT_EQ(smokeOf(loader), 8);
    // The two sources and their blend; frame 1 has been let go.
    EXPECT_EQ(getFrameDataArray()->count(), 3);
}

TEST_F(BlendedLoadTest, OneSourceStandsInWhenTheOtherIsMissingOrDoesNotFit)
{
    writeFrame(1, 1);
    writeFrame(2, 2, 3.0f);
    const TestSupport::LogCapture log;

    // Time 0.5 lacks frame 0 and time 2.5 lacks frame 3, so the other neighbour stands in without
    // an error. At 1.5 both exist, but their cell sizes are 1 and 3, so the blend fails and frame
    // 1 is used.
    const struct {
        float time;
        CacheLoadCode code;
        float smoke;
    } cases[] = {
        {0.5f, CacheLoadCode::NewFrame, 1}, {2.5f, CacheLoadCode::NewFrame, 2}, {1.5f, CacheLoadCode::BlendFailed, 1}};
    for (const auto& [time, code, smoke] : cases) {
        ASSERT_EQ(load(loader, time), code);
        EXPECT_EQ(smokeOf(loader), smoke);
        EXPECT_EQ(getFrameDataArray()->count(), 1);
        EXPECT_EQ(loader.currentFrame->refCount, 1);
    }
    EXPECT_THAT(log.text(), testing::HasSubstr("[ERROR] Frame Blending failed, will use just one of the caches: "
                                               "Blending frames with different scale\n"));
}

TEST_F(BlendedLoadTest, TellsDamagedFilesFromMissingOnes)
{
    for (const int frame : {1, 2})
        TestSupport::writeFile(pathOf(frame), std::string(100, 'x'));

    EXPECT_EQ(load(loader, 1.5f), CacheLoadCode::Damaged);
    // Frame 2 is damaged and frame 3 is missing; together they count as no frame, not as damage.
    EXPECT_EQ(load(loader, 2.5f), CacheLoadCode::NoFrame);
    EXPECT_EQ(loader.currentFrame, nullptr);
}

TEST_F(BlendedLoadTest, AHeaderOnlyBlendHasTheGridButNoValues)
{
    writeFrame(1, 1);
    writeFrame(2, 2);

    // Velocity blending without any values to trace still reports NewFrame, not MissingVelocity.
    ASSERT_EQ(load(loader, 1.5f, GridBlend::Velocity, true), CacheLoadCode::NewFrame);
    EXPECT_EQ(loader.currentFrame->resolution, (Vec3i{5, 5, 5}));
    EXPECT_TRUE(loader.currentFrame->flags.has(FrameFlag::HeaderOnly));
    EXPECT_FALSE(loader.currentFrame->getGridChannel(ChSmoke).valid);
}

TEST_F(BlendedLoadTest, SmoothingNeverReachesAnotherLoader)
{
    writeFrame(1, 1);
    writeFrame(2, 1);
    SmoothingRequest request;
    request.smoke.enabled = true;
    loader.setSmoothing(request, 0, 160);

    // Time 1 shows a frame straight from its file, time 1.5 a blend. The second loader reads frame
    // 1 while the first still has its smoothed result, so smoothing done in a shared frame would
    // show up as a value below 1.
    for (const float time : {1.0f, 1.5f}) {
        load(loader, time);
        EXPECT_LT(smokeOf(loader), 0.05f);

        CacheFrameLoader other;
        load(other, 1.0f);
        EXPECT_EQ(smokeOf(other), 1);
    }
}

} // namespace
