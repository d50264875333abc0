/*
 * Runs CacheFrameLoader on small cache files in a temporary folder, under a frame registry that
 * the fixture installs before a test and detaches after it. Each file holds its frame number in
 * one voxel, so a single float shows which file was read or how two were blended. The helper show
 * turns a frame number into ticks and returns the loader's code, and spike reads the voxel back.
 * The last tests fill, starve and abandon the registry itself.
 */
#include "cache/frame_loader.h"

#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "host/cachewriter/cache_writer.h"
#include "tests/support/heap.h"
#include "tests/support/log_capture.h"
#include "tests/support/paths.h"

#include <gmock/gmock.h>

using enum CacheLoadCode;
using GridChannels::ChSmoke;
using KUtils::Vector;

namespace {

class FrameLoading : public testing::Test {
protected:
    FrameLoading()
    {
        setFrameDataArray(&registry);
        // The gap between 2 and 10 gives the tests missing frames to ask for and a distant partner
        // to blend with.
        for (const int frame : {1, 2, 10})
            writeFrame(frame);
    }

    ~FrameLoading() override
    {
        // The loaders are locals of the test body and gone by now, so a frame still listed is a
        // reference that was not given back.
        EXPECT_TRUE(registry.empty());
        // The registry is a member and dies right after this body, so it has to be detached here.
        setFrameDataArray(nullptr);
    }

    std::string pathOf(int frame) const { return folder.file("smoke_" + std::to_string(frame) + ".ovr"); }

    /// The smoke is a spike as high as the frame's number.
    void writeFrame(int number)
    {
        CacheWriter::Frame frame({5, 5, 5});
        frame.addGrid(ChSmoke, [&](int x, int y, int z) { return x == 2 && y == 2 && z == 2 ? float(number) : 0.0f; });
        CacheWriter::write(pathOf(number), frame);
    }

    CacheLoadCode show(CacheFrameLoader& loader, double frame, FrameRequest request = {})
    {
        // The marker for no time must pass unscaled. Other times are cut to whole ticks, so 1.25
        // stays exact only if a quarter frame is a whole number of ticks.
        request.cacheTime = frame == kNoCacheTime ? kNoCacheTime : int(frame * request.ticksPerFrame);
        // Only a null pattern is replaced; an empty string stays and asks for the empty grid.
        request.pattern = request.pattern ? request.pattern : pattern.c_str();
        CacheLoadResult result;
        loader.loadFrame(result, request);
        return result.code;
    }

    /// -1 without a frame or without smoke.
    static float spike(const CacheFrameLoader& loader)
    {
        const float* smoke = loader.currentFrame ? loader.currentFrame->getGridChannelData(ChSmoke) : nullptr;
        // The voxel (2, 2, 2) of a 5 x 5 x 5 grid: 2 + 5 * 2 + 25 * 2 = 62.
        return smoke ? smoke[62] : -1.0f;
    }

    TestSupport::TempDir folder;
    // The initializer uses the folder, which therefore has to be declared first.
    const std::string pattern = folder.file("smoke_#.ovr");
    FrameDataArray registry;
};

TEST_F(FrameLoading, KeepsReadsOrBlends)
{
    CacheFrameLoader loader;
    EXPECT_EQ(show(loader, 1), NewFrame);
    EXPECT_EQ(show(loader, 1), Unchanged);
    EXPECT_EQ(spike(loader), 1);

    EXPECT_EQ(show(loader, 1.25), NewFrame);
    // A quarter of the way from 1 to 2.
    EXPECT_EQ(spike(loader), 1.25);
    EXPECT_EQ(show(loader, 1.25), Unchanged);

    loader.loopBlendFraction = 0.5f;
    loader.loopPartnerFrame = 10;
    EXPECT_EQ(show(loader, 2), NewFrame);
    // Half of frame 2 and half of its partner 10: 0.5 * 2 + 0.5 * 10 = 6.
    EXPECT_EQ(spike(loader), 6);

    loader.loopBlendFraction = -1.0f;
    EXPECT_EQ(show(loader, 1), NewFrame);
    EXPECT_EQ(registry.count(), 1);
    // A new mapping forces a read at an unchanged time. It feeds smoke to channel 1 and names no
    // source for the smoke channel, so spike finds none.
    EXPECT_EQ(show(loader, 1, {.mapping = "1,Smoke_cdr"}), NewFrame);
    EXPECT_EQ(spike(loader), -1);
}

TEST_F(FrameLoading, TimesThatLeadToTheSameFileKeepTheFrame)
{
    CacheFrameLoader loader;
    EXPECT_EQ(show(loader, 8, {.exact = false}), NewFrame);
    // Frame 8 has no file; 10 is two frames away and 2 is six. Time 20.5 below leads to 10 as
    // well.
    EXPECT_EQ(spike(loader), 10);
    EXPECT_EQ(show(loader, 20.5, {.exact = false}), Unchanged);
    EXPECT_EQ(show(loader, kNoCacheTime, {.exact = false}), NoFrame);

    const std::string oneFile = pathOf(2);
    // A pattern without a number sign names one file for whatever time is asked.
    EXPECT_EQ(show(loader, 5, {.pattern = oneFile.c_str()}), NewFrame);
    EXPECT_EQ(show(loader, 6.5, {.pattern = oneFile.c_str()}), Unchanged);
    EXPECT_EQ(show(loader, kNoCacheTime, {.pattern = oneFile.c_str()}), NoFrame);
    EXPECT_EQ(loader.currentFrame, nullptr);
}

TEST_F(FrameLoading, MissingFilesAreTriedAgainButDamagedOnesAreNot)
{
    CacheFrameLoader loader;
    EXPECT_EQ(show(loader, 3), NoFrame);
    // The second miss is NoFrame again, not Unchanged, so the loader looked for the file once
    // more.
    EXPECT_EQ(show(loader, 3), NoFrame);
    writeFrame(3);
    EXPECT_EQ(show(loader, 3), NewFrame);

    TestSupport::writeFile(pathOf(4), "OVRO and then the disk was full");
    EXPECT_EQ(show(loader, 4), Damaged);
    EXPECT_EQ(loader.failureCode, ImportResult::NoTrailer);
    writeFrame(4);
    // The file is sound by now, but the failure is remembered for this time until another frame is
    // shown.
    EXPECT_EQ(show(loader, 4), Unchanged);
    EXPECT_EQ(loader.currentFrame, nullptr);

    EXPECT_EQ(show(loader, 3), NewFrame);
    EXPECT_EQ(show(loader, 4), NewFrame);
}

TEST_F(FrameLoading, LoadersShareAFrameOnlyWhenItServesBoth)
{
    CacheFrameLoader header, first, second, late;
    // The header-only frame is registered first, so the next loader must turn it down and read the
    // file in full.
    show(header, 1, {.headerOnly = true});
    show(first, 1);
    show(second, 1);
    EXPECT_EQ(spike(header), -1);
    EXPECT_EQ(second.currentFrame, first.currentFrame);
    EXPECT_EQ(first.currentFrame->refCount, 2);

    EXPECT_EQ(show(first, 1, {.headerOnly = true}), Unchanged);
    // A full frame serves a header-only request, but not the reverse. This loader moves to the
    // full frame, and its old one leaves the registry.
    EXPECT_EQ(show(header, 1), NewFrame);
    EXPECT_EQ(registry.count(), 1);

    const std::filesystem::path file = folder.path() / "smoke_1.ovr";
    // A newer write time makes the registered frame stale for a new loader, though the path is the
    // same.
    last_write_time(file, last_write_time(file) + std::chrono::seconds(10));
    show(late, 1);
    EXPECT_NE(late.currentFrame, first.currentFrame);
}

TEST_F(FrameLoading, SmoothedFramesArePrivateAndFollowTheirSettings)
{
    CacheFrameLoader smoothed, plain;
    SmoothingRequest settings;
    show(smoothed, 1);
    EXPECT_FALSE(smoothed.setSmoothing(settings, 0, 160));

    settings.smoke.enabled = true;
    EXPECT_TRUE(smoothed.setSmoothing(settings, 0, 160));
    // Smoothing spreads the spike of 1 over its neighbours.
    EXPECT_THAT(spike(smoothed), testing::AllOf(testing::Gt(0), testing::Lt(0.5)));
    EXPECT_EQ(show(smoothed, 1), Unchanged);
    show(plain, 1);
    EXPECT_EQ(spike(plain), 1);

    // Fuel smoothing is not enabled, so changing its values changes nothing in the frame.
    settings.fuel.values[0] = 3.0f;
    EXPECT_FALSE(smoothed.setSmoothing(settings, 0, 160));
    settings.uvw.enabled = true;
    EXPECT_TRUE(smoothed.setSmoothing(settings, 0, 160));
    // Bit 2 comes from smoke, and bits 7 to 9 from the uvw setting.
    EXPECT_EQ(smoothed.smoothing.mask, 0x384u);
    EXPECT_TRUE(smoothed.setSmoothing({}, 0, 160));
    EXPECT_EQ(smoothed.currentFrame, plain.currentFrame);
}

TEST_F(FrameLoading, WithoutAPatternTheFrameIsAnEmptyGrid)
{
    CacheFrameLoader loader;
    FrameRequest request{.pattern = "", .emptyResolution = {4.6f, 6, 8}, .emptyCellSize = 0.5f};
    ASSERT_EQ(show(loader, 1, request), NewFrame);
    EXPECT_EQ(loader.currentFrame->resolution, (CDRUtils::Vec3i{5, 6, 8}));
    EXPECT_EQ(loader.currentFrame->gridTransform * Vector(1, -2, 1), Vector(4, 5, 4));

    CindraFrameData* normalized = nullptr;
    ASSERT_TRUE(createEmptyFrameData(normalized, {4, 6, 8}, 1.0f, true));
    // The corner at 0.5 on each axis lands on the far corner of the grid.
    EXPECT_EQ(normalized->gridTransform * Vector(0.5f), Vector(4, 6, 8));
    // Two negative sides give a positive product of 192, so a check of the cell count alone would
    // accept them.
    EXPECT_FALSE(createEmptyFrameData(normalized, {-4, -6, 8}, 1.0f, true));
    EXPECT_EQ(registry.count(), 1);
}

TEST_F(FrameLoading, ARegistryThatCannotGrowKeepsItsFrames)
{
    std::vector<CindraFrameData*> frames;
    // The first frame goes in before the test, because an empty registry may have a capacity of 0,
    // which equals its count. At the end the next frame needs a larger block.
    do
        frames.push_back(acquireFrameData(new (std::nothrow) CindraFrameData, true));
    while (registry.count() < registry.capacity());

    // This frame is on the stack, so neither the refused acquire nor the release may delete it.
    CindraFrameData extra;
    {
        const TestSupport::FailAllocation failure;
        EXPECT_EQ(acquireFrameData(&extra, false), nullptr);
    }
    releaseFrameData(&extra);
    EXPECT_THAT(registry, testing::ElementsAreArray(frames));
    std::ranges::for_each(frames, releaseFrameData);
}

TEST(FrameRegistry, DeletesWhatNobodyReleased)
{
    const TestSupport::LogCapture log;
    const TestSupport::LeakCheck leaks;
    {
        FrameDataArray registry;
        setFrameDataArray(&registry);
        CindraFrameData* frame = nullptr;
        createEmptyFrameData(frame, {1, 1, 1}, 1.0f, false);
        // Creating the frame took one reference and this takes a second, which the warning reports
        // as ref:2.
        acquireFrameData(frame, false);
        setFrameDataArray(nullptr);
    }
    EXPECT_THAT(log.text(), testing::EndsWith("[WARNING] Cindra cache file not released 0 ref:2\n"));
}

} // namespace
