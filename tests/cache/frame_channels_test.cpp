/*
 * Loads frames and checks what their grid channels give: values decompressed on request, channels
 * mapped to other stored grids, speed and colour derived from what is stored, and samples between
 * voxels. The FrameChannels tests describe a file with CacheWriter::Frame, load() it and read it
 * through grid() or `frame`, while the FrameData tests fill a frame by hand. Sampling does not
 * decompress, so a channel must be requested before it is sampled. Ranges are a minimum and an
 * extent.
 */
#include "tests/cache/loaded_frame.h"
#include "tests/support/log_capture.h"
#include "tests/support/thread_pool.h"

#include <gmock/gmock.h>

#include <future>
#include <latch>
#include <thread>

using namespace GridChannels;
using testing::Each;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

using FrameChannels = LoadedFrameTest;

// The digits tell the voxel, as (3, 2, 1) gives 123, and being linear it also predicts the values
// between voxels.
float ramp(int x, int y, int z)
{
    return float(x + 10 * y + 100 * z);
}

/// The velocity (2, 3, 6), of length 7, and a packed colour.
CacheWriter::Frame movingColor(const CDRUtils::Vec3i& size)
{
    CacheWriter::Frame source(size);
    // The x velocity must come first and the z velocity last: one test damages the first record,
    // and another drops the last grid.
    for (const auto& [channel, value] : {std::pair{ChVelX, 2.0f}, {ChVelY, 3.0f}, {ChVelZ, 6.0f}})
        source.addGrid(channel, std::vector(cellCount(size), value), {.blocks = 4});
    // Red is 255, green 1 and blue 0x33, so that no two can be confused.
    source.packedColor.assign(cellCount(size), 0xFF0133);
    return source;
}

TEST_F(FrameChannels, EveryVersionDecompressesOnlyWhatIsAskedFor)
{
    CacheWriter::Frame source({5, 4, 3});
    // The largest value is 4 + 30 + 200 = 234. With 12 bits a step is 234 / 4096, and rounding is
    // off by at most half of it, which is the tolerance below.
    const std::vector<float> values = source.addGrid(ChT, ramp, {.qualityBits = 12, .blocks = 2}).values;
    source.addGrid(ChSmoke, ramp);

    for (source.version = 2; source.version <= 6; ++source.version) {
        load(source);
        EXPECT_THAT(grid(ChT), testing::Pointwise(testing::FloatNear(234.0f / 8192), values));
        // Asking for one channel must leave the others packed.
        EXPECT_FALSE(frame.rawChannels[ChSmoke].valid);
        EXPECT_EQ(grid(ChSmoke), values);
    }
    // Numbers outside 0 to 31 and channels that the file lacks give an empty grid.
    for (const int absent : {-1, 0, 3, 7, 10, 18, 26, 31, 32})
        EXPECT_THAT(grid(absent), IsEmpty()) << absent;
}

TEST_F(FrameChannels, MappedChannelsShareValuesAndStatedRanges)
{
    CacheWriter::Frame source({2, 1, 1});
    source.addGrid(ChT, {100.0f, 200.0f});
    source.addGrid(ChSmoke, {0.0f, 1.0f});
    source.addGrid(ChFuel, {5.0f, 8.0f});
    // Each entry names a channel and the stored grid it reads. ChT and ChFuel both read the fuel
    // and ChVisc reads the temperature, while the smoke is left unmapped.
    load(source, "1,Fuel_cdr;10,Fuel_cdr;22,Temperature_cdr");

    const auto range = [&](int channel) {
        std::array<float, 2> out;
        frame.getChannelRange(channel, out.data());
        return out;
    };
    EXPECT_THAT(range(ChT), ElementsAre(5, 3));
    EXPECT_THAT(range(ChVisc), ElementsAre(100, 100));
    EXPECT_FALSE(frame.channels[ChT].valid) << "a stated range needs no decompression";

    EXPECT_THAT(grid(ChT), ElementsAre(5, 8));
    EXPECT_EQ(frame.getGridChannel(ChFuel).storage, frame.channels[ChT].storage);
    // Mapping copies no values: the two channels are among three holders of one grid.
    EXPECT_EQ(frame.channels[ChT].storage->refCount, 3);
    // An unmapped channel gives no grid, but its stated range can still be read.
    EXPECT_THAT(grid(ChSmoke), IsEmpty());
    EXPECT_THAT(range(ChSmoke), ElementsAre(0, 1));

    load(source, "0,Smoke_cdr");
    EXPECT_THAT(grid(ChNone), ElementsAre(0, 1));
    for (const int beyond : {-1, 32})
        EXPECT_THAT(grid(beyond), IsEmpty()) << "no channel stands in for " << beyond;

    // Without a stated range it must be found from the values, with the same result.
    source.writeRanges = false;
    load(source, "1,Fuel_cdr");
    EXPECT_THAT(range(ChT), ElementsAre(5, 3));
}

TEST_F(FrameChannels, SpeedAndColorAreDerived)
{
    CacheWriter::Frame source = movingColor({3, 2, 2});
    load(source);
    EXPECT_TRUE(frame.hasGridChannel(ChSpeed) && frame.hasGridChannel(ChGreen) && frame.hasStoredChannel(ChGreen));
    EXPECT_FALSE(frame.hasStoredChannel(ChSpeed) || frame.hasGridChannel(ChRGB32));

    // The float nearest to 1 / 255, given by its bits because the colours are compared exactly.
    const auto step = std::bit_cast<float>(0x3B808081);
    EXPECT_EQ(grid(ChSpeed), std::vector(12, 7.0f));
    EXPECT_EQ(grid(ChGreen), std::vector(12, step));
    // Asking for green unpacks red as well, and the packed colour is not kept.
    EXPECT_TRUE(frame.channels[ChRed].valid && !frame.rawChannels[ChRGB32].valid);

    // Callers keep such pointers, so a later request for the packed colour must not replace the
    // grid.
    const float* red = frame.getGridChannelData(ChRed);
    EXPECT_FALSE(frame.getGridChannel(ChRGB32).valid);
    EXPECT_EQ(frame.getGridChannelData(ChRed), red);
    EXPECT_EQ(grid(ChRed), std::vector(12, 255 * step));
    EXPECT_EQ(grid(ChBlue), std::vector(12, 0x33 * step));

    // The x velocity is mapped to the speed, which needs the x velocity. The request must end with
    // an empty grid and not go round in circles.
    load(source, "4,Speed_cdr;5,VelocityY_cdr;6,VelocityZ_cdr");
    EXPECT_THAT(grid(ChSpeed), IsEmpty()) << "the speed cannot be built from itself";
    // Removes the z velocity. Two components are not enough for a speed.
    source.grids.pop_back();
    load(source, "4,VelocityX_cdr;5,VelocityY_cdr;6,VelocityZ_cdr");
    EXPECT_THAT(grid(ChSpeed), IsEmpty());
}

TEST_F(FrameChannels, ADamagedChannelSparesTheOthers)
{
    const TestSupport::LogCapture log;
    load(movingColor({3, 2, 2}));
    int32_t* words = frame.packedGridData.get();
    words[words[1]] = -1;         // The count in the last block of the first record.
    --frame.packedGridDataSzInts; // The end of the packed colour.

    // Loading does not notice the damage. It shows only once a damaged channel is decompressed.
    EXPECT_FALSE(frame.hasFailedChannel());
    EXPECT_THAT(grid(ChVelX), IsEmpty());
    EXPECT_THAT(grid(ChRed), IsEmpty());
    EXPECT_TRUE(frame.hasFailedChannel());
    const std::string logged = log.text();
    EXPECT_THAT(logged, HasSubstr("[ERROR] Invalid cache file!\n"));

    // The failure is remembered, so a second request neither decodes nor logs again.
    EXPECT_THAT(grid(ChVelX), IsEmpty());
    EXPECT_EQ(log.text(), logged) << "decoded again, as it would be for every particle that asks";
    EXPECT_EQ(grid(ChVelY), std::vector(12, 3.0f));
}

TEST_F(FrameChannels, SamplingClampsAndLeavesAbsentChannelsToTheCaller)
{
    CacheWriter::Frame source({4, 3, 2});
    source.addGrid(ChVelX, ramp);
    source.addGrid(ChVelZ, std::vector(24, 1.0f));
    load(source);

    float out[3] = {9, 9, 9};
    // Nothing has been decompressed yet, so the call fails and sets the output to zero.
    EXPECT_FALSE(frame.sampleChannels({1, 1, 1}, ChVelX, 3, out));
    EXPECT_THAT(out, Each(0));

    frame.getGridChannel(ChVelX);
    frame.getGridChannel(ChVelZ);
    out[1] = 9; // The caller's default, inside the grid and then at its border.
    // ramp gives 1.5 + 2.5 + 75 = 79. The y velocity is absent, so the caller's 9 stays.
    EXPECT_TRUE(frame.sampleChannels({1.5f, 0.25f, 0.75f}, ChVelX, 3, out));
    EXPECT_THAT(out, ElementsAre(79, 9, 1));
    out[1] = 7;
    // Too large a coordinate becomes the last voxel, and NAN and negative ones become 0: voxel (3,
    // 0, 0).
    frame.sampleChannels({1e30f, NAN, -0.5f}, ChVelX, 3, out);
    EXPECT_THAT(out, ElementsAre(3, 7, 1));
    // The voxel is clamped to (0, 2, 1), hence 120. Unlike sampling, gathering writes 0 for the
    // absent channel.
    EXPECT_TRUE(frame.gatherChannels({-5, 6, 1}, ChVelX, 3, out));
    EXPECT_THAT(out, ElementsAre(120, 0, 1));
}

TEST_F(FrameChannels, SamplingInsideTheGridGivesEachChannelOfARowItsOwnValue)
{
    // Trilinear sampling reproduces a linear field exactly at these fractions; each channel has a field of its own.
    constexpr Enum kRow[] = {ChT, ChSmoke, ChSpeed, ChVelX, ChVelY, ChVelZ};
    CacheWriter::Frame source({4, 3, 3});
    for (const Enum channel : kRow)
        source.addGrid(channel, [&](int x, int y, int z) { return ramp(x, y, z) + 1000.0f * float(channel); });
    load(source);
    for (const Enum channel : kRow)
        frame.getGridChannel(channel);

    // The channels in kRow have consecutive numbers, so a row is given by its first channel and a
    // count.
    const struct {
        Enum first;
        int count;
    } rows[] = {{ChT, 1}, {ChT, 2}, {ChVelX, 3}, {ChSmoke, 3}, {ChT, 4}, {ChT, 6}};
    for (const auto& [first, count] : rows) {
        // One element more than the row, to catch a write beyond its end.
        std::vector<float> out(count + 1, -1.0f);
        // ramp gives 1.5 + 2.5 + 175 = 179 here, and each channel adds 1000 times its number.
        EXPECT_TRUE(frame.sampleChannels({1.5f, 0.25f, 1.75f}, first, count, out.data()));
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(out[i], 179.0f + 1000.0f * float(first + i)) << first << " + " << i;
        EXPECT_EQ(out[count], -1.0f) << "written past the row of " << count;
    }
}

TEST_F(FrameChannels, ThreadsThatAskAtOnceGetTheSameValues)
{
    const TestSupport::ScopedThreadPool pool;
    load(movingColor({24, 24, 24}));

    constexpr int kThreads = 8;
    constexpr Enum kWanted[] = {ChSpeed, ChRed, ChGreen, ChBlue};
    std::array<std::array<const float*, 4>, kThreads> seen;
    std::latch start(kThreads);
    const auto ask = [&](int thread) {
        // Lets no thread ask before all are ready, so that the first requests collide.
        start.arrive_and_wait();
        // Each thread starts at another channel, so derived channels are requested while others
        // are still being made.
        for (int i = thread; i < thread + 4; ++i) {
            const float* values = seen[thread][i % 4] = frame.getGridChannelData(kWanted[i % 4]);
            float range[2];
            EXPECT_TRUE(frame.getChannelRange(kWanted[i % 4], range));
            // Every grid is constant, so its last value equals the minimum once it is completely
            // filled.
            EXPECT_EQ(values[cellCount(frame.resolution) - 1], range[0]);
            EXPECT_FALSE(frame.getGridChannel(ChFuel).valid);
        }
    };
    {
        // The threads are joined at the end of this block, before `seen` is read.
        std::vector<std::jthread> threads;
        for (int thread = 0; thread < kThreads; ++thread)
            threads.emplace_back(ask, thread);
    }
    // These are pointers, so all threads must have been given the same grid and not just equal
    // values.
    EXPECT_THAT(seen, Each(seen[0]));
}

/// The frame whose held grid `readMinMaxWhileAnotherThreadAsks` scans, and that thread's request.
CindraFrameData* scannedFrame;
// Global, because the future of std::async waits in its destructor. As a local of the function
// below, it would hold up the scan until the other thread ended, and for good if that thread
// waited for the scan.
std::future<void> otherRequest;
bool otherRequestEnded;

void readMinMaxWhileAnotherThreadAsks(void*, int, float* min, float* max)
{
    // Were the frame locked during the scan, the other thread would spin until it ended.
    otherRequest = std::async(std::launch::async, [] { scannedFrame->getGridChannel(ChSmoke); });
    // The time limit turns a blocked thread into a failed test instead of a hang.
    otherRequestEnded = otherRequest.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    *min = 2.0f;
    *max = 5.0f;
}

TEST(FrameData, ScanningAChannelForItsRangeLetsOtherThreadsAskForChannels)
{
    CindraFrameData frame;
    frame.resolution = {2, 2, 2};
    CindraFrameData::ChannelHandle& held = frame.channels[ChT];
    ASSERT_TRUE(held.createStorage());
    held.storage->refCount = 1;
    held.storage->isVDB = 1; // Without a grid of the library's, so that none is handed back to it.
    held.storage->resolution = frame.resolution;
    held.valid = true;

    // The replaced entry is shared by the whole program, so it is put back right after the call
    // and before any check.
    const auto libraryEntry = std::exchange(CacheIO::vdbEntries.readMinMax, readMinMaxWhileAnotherThreadAsks);
    scannedFrame = &frame;
    float range[2];
    const bool known = frame.getChannelRange(ChT, range);
    CacheIO::vdbEntries.readMinMax = libraryEntry;
    // Waits for the other thread, which uses `frame` and must end before the frame is destroyed.
    otherRequest.get();
    EXPECT_TRUE(otherRequestEnded);
    EXPECT_TRUE(known);
    EXPECT_THAT(range, ElementsAre(2.0f, 3.0f));
    // The storage keeps the maximum itself, while the range above gives the extent, 5 - 2 = 3.
    EXPECT_EQ(held.storage->max, 5.0f) << "stored for the next request";
}

TEST(FrameData, TurningAboutRowOneIsUndoneByRowTwo)
{
    CindraFrameData frame;
    frame.gridTransform = KUtils::Transform::scaling({1, 2, 3});
    frame.swapUpAxis(1);
    // The turn comes before the scaling: (1, 10, 100) becomes (1, 100, -10), and then (1, 200,
    // -30).
    EXPECT_EQ(frame.gridTransform * KUtils::Vector(1, 10, 100), KUtils::Vector(1, 200, -30));
    EXPECT_TRUE(frame.upAxisSwapped);
    frame.swapUpAxis(2);
    EXPECT_EQ(frame.gridTransform, KUtils::Transform::scaling({1, 2, 3}));
    EXPECT_FALSE(frame.upAxisSwapped);
}

} // namespace
