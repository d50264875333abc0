/*
 * Writes small VDB files with OpenVDB itself, loads them through the code under test and samples
 * the resulting frame. A test adds grids, may still edit them through the returned references,
 * then saves, loads and samples at points in object space. Some tests alter or cut the saved bytes
 * before loading, to see that a broken file is reported as such. The expected numbers follow from
 * the voxel sizes and the cells that were set.
 */
#include "tests/support/held_grid.h"

#include <gtest/gtest.h>
#include <openvdb/io/File.h>
#include <openvdb/io/Stream.h>
#include <openvdb/openvdb.h>
#include <tbb/global_control.h>

#include <cstring>
#include <sstream>

using namespace GridChannels;
using CDRUtils::Vec3i;
using KUtils::Vector;
using openvdb::Coord;

namespace {

class OpenVdbTest : public testing::Test {
protected:
    void SetUp() override
    {
        // ThreadSanitizer cannot see how the packaged TBB hands work to its threads, and would report races in it.
        // The limit is never lifted, because that alone starts them.
        [[maybe_unused]] static const auto* volatile oneThread =
            new tbb::global_control(tbb::global_control::max_allowed_parallelism, 1);
        // Registers OpenVDB's grid types, without which its files can be neither written nor read.
        // Repeated calls do nothing more.
        openvdb::initialize();
        ASSERT_TRUE(loadVdbLibrary(nullptr, nullptr));
    }

    // The returned reference stays valid because `grids` shares ownership of the grid, and changes
    // made through it before save() end up in the file.
    template <class Grid = openvdb::FloatGrid>
    Grid& addGrid(const char* name, const openvdb::Vec3d& voxelSize = {1, 1, 1},
                  typename Grid::ValueType background = openvdb::zeroVal<typename Grid::ValueType>())
    {
        const typename Grid::Ptr grid = Grid::create(background);
        grid->setName(name);
        grid->transform().postScale(voxelSize);
        grids.push_back(grid);
        return *grid;
    }

    // File writes straight to the path, while Stream fills `bytes`, which are then stored under
    // the same path. A streamed archive has no grid offsets, so its reader has to take the grids
    // in sequence instead of seeking to them.
    void save(uint32_t compression = openvdb::io::Archive::DEFAULT_COMPRESSION_FLAGS, bool streamed = false) const
    {
        std::ostringstream bytes;
        openvdb::io::Stream stream(bytes);
        openvdb::io::File file(path);
        openvdb::io::Archive& archive = streamed ? static_cast<openvdb::io::Archive&>(stream) : file;
        archive.setCompression(compression);
        archive.write(openvdb::GridCPtrVec(grids.begin(), grids.end()));
        if (streamed)
            TestSupport::writeFile(path, bytes.str());
    }

    // Loads share the fixture's one frame, so a later load has to replace what an earlier one left
    // there.
    ImportResult load(const char* mapping = "", bool headerOnly = false)
    {
        return frame.loadFile(path.c_str(), mapping, 0.0, true, headerOnly);
    }

    // Carries the point into grid space with the frame's own transform, so an error in the
    // placement of the grid shows up as a wrong value.
    float sample(int channel, const Vector& objectPoint)
    {
        float value = 0;
        EXPECT_TRUE(frame.sampleChannels(frame.gridTransform * objectPoint, channel, 1, &value));
        return value;
    }

    const TestSupport::TempDir dir;
    const std::string path = dir.file("frame.vdb");
    openvdb::GridPtrVec grids;
    CindraFrameData frame;
};

TEST_F(OpenVdbTest, PlacesGridsOfDifferentExtentAndTypeInOneFrame)
{
    const openvdb::Vec3d voxel(0.5, 0.25, 2);
    openvdb::FloatGrid& density = addGrid("density", voxel);
    density.setSaveFloatAsHalf(true);
    density.tree().setValue(Coord(-20, -3, 1), 0.75f);
    // A tile of level 1 is as large as a leaf and fills the cells 0 to 7 on each axis.
    density.tree().addTile(1, Coord(0, 0, 0), 0.5f, true);
    density.insertMeta("time", openvdb::FloatMetadata(1.5f));
    addGrid<openvdb::Vec3SGrid>("vel", voxel).tree().setValue(Coord(30, 2, -4), {1, 2, 3});
    addGrid<openvdb::DoubleGrid>("temperature", voxel, 300); // Empty.
    addGrid<openvdb::Int32Grid>("fuel", voxel).tree().setValue(Coord(500, 0, 0), 1);
    save();

    // Reading the header alone must already give the final placement and size, though the channels
    // hold no data yet.
    ASSERT_EQ(load("", true), ImportResult::Ok);
    const KUtils::Transform fromHeader = frame.gridTransform;
    // The active cells reach from -20 to 30, -3 to 7 and -4 to 7, which is 51, 11 and 12 cells.
    // The fuel voxel at 500 does not count, and neither does the empty temperature grid.
    EXPECT_EQ(frame.resolution, (Vec3i{51 + 4, 11 + 4, 12 + 4})) << "with two cells of background all round";
    EXPECT_FALSE(frame.channels[ChSmoke].valid);

    ASSERT_EQ(load(), ImportResult::Ok);
    EXPECT_EQ(frame.gridTransform, fromHeader);
    // The integer fuel grid gives no channel, whereas the empty temperature grid does and supplies
    // its background of 300.
    EXPECT_EQ(frame.channelFlags, bit(ChT) | bit(ChSmoke) | kVelocityMask);
    EXPECT_EQ(frame.params.time, 1.5);
    EXPECT_EQ(sample(ChSmoke, {-10, -0.75f, 2}), 0.75f);
    // Voxel -20 lies at -20 * 0.5 = -10. Half a cell further out, interpolation with the
    // background 0 gives 0.75 / 2.
    EXPECT_EQ(sample(ChSmoke, {-10.25f, -0.75f, 2}), 0.375f) << "the outermost voxel fades out like any other";
    EXPECT_EQ(sample(ChSmoke, {3.5f, 1.75f, 14}), 0.5f);
    EXPECT_EQ(sample(ChSmoke, {4, 1, 2}), 0);
    EXPECT_EQ(sample(ChT, {0, 0, 0}), 300);
    // Cell (30, 2, -4) times the voxel size. The velocity (1, 2, 3) is divided by that size: 1 /
    // 0.5, 2 / 0.25 and 3 / 2.
    const Vector at(15, 0.5f, -8);
    EXPECT_EQ(Vector(sample(ChVelX, at), sample(ChVelY, at), sample(ChVelZ, at)), Vector(2, 8, 1.5f)) << "in voxels";
}

TEST_F(OpenVdbTest, ResamplesACoarserTurnedGridOntoTheFinest)
{
    // Linear interpolation reproduces a linear function, so resampling adds nothing but rounding
    // errors, however the grid is turned.
    const auto ramp = [](const openvdb::Vec3d& p) { return float(p.x() + 2 * p.y() - p.z()); };
    openvdb::FloatGrid& heat = addGrid("heat", {2, 2, 2});
    heat.transform().postRotate(0.5, openvdb::math::Z_AXIS);
    heat.transform().postTranslate({0.3, 0, 1});
    for (const Coord& cell : openvdb::CoordBBox(Coord(-4), Coord(4)))
        heat.tree().setValue(cell, ramp(heat.indexToWorld(cell)));
    addGrid("density", {0.5, 0.5, 0.5}).tree().setValue(Coord(1, 1, 1), 1);
    save();

    ASSERT_EQ(load(), ImportResult::Ok);
    // The finest voxel, 0.5, sets the scale of the frame: 1 / 0.5 = 2 cells per unit.
    EXPECT_EQ(frame.gridTransform.m, KUtils::Matrix::diagonal(Vector(2)));
    EXPECT_EQ(sample(ChSmoke, Vector(0.5f)), 1);
    EXPECT_NEAR(sample(ChT, {3.2f, -1.7f, 6.1f}), ramp({3.2, -1.7, 6.1}), 1e-4f);
}

TEST_F(OpenVdbTest, StatesTheVelocityAlongTheAxesOfATurnedAndMirroredGrid)
{
    openvdb::Vec3DGrid& velocity = addGrid<openvdb::Vec3DGrid>("vel", {-0.5, 1, 2});
    velocity.transform().postRotate(0.7, openvdb::math::Y_AXIS);
    velocity.tree().setValue(Coord(0), {1, 2, 3});
    save();

    ASSERT_EQ(load(), ImportResult::Ok);
    // Converting a point serves for a direction here only because the grid's transform has no
    // translation.
    const openvdb::Vec3d inCells = velocity.worldToIndex({1, 2, 3});
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(sample(ChVelX + axis, {}), inCells[axis], 1e-4);
}

TEST_F(OpenVdbTest, ReadsTreesInEveryStoredForm)
{
    openvdb::FloatGrid& density = addGrid("density");
    // Leaves whose inactive values are of up to three kinds besides the background, with and without active ones.
    for (int leaf = 0; leaf < 8; ++leaf) {
        density.tree().setValue(Coord(8 * leaf, 7, 7), 1);
        density.tree().setActiveState(Coord(8 * leaf, 7, 7), leaf < 4);
        for (int kind = 0; kind < leaf % 4; ++kind)
            density.tree().setValueOff(Coord(8 * leaf, 0, kind), float(2 + kind));
    }
    addGrid<openvdb::Vec3DGrid>("Cd").tree().setValue(Coord(0), {0.25, 0.5, 1});
    // OpenVDB stores a shared tree once and lets the second grid refer to it, so the reader has to
    // resolve that reference.
    grids.push_back(density.copy()); // Shares the tree.
    grids.back()->setName("fuel");

    using namespace openvdb::io;
    for (const uint32_t method : {COMPRESS_NONE, COMPRESS_ZIP, COMPRESS_BLOSC}) {
        // The bits of the variant choose half floats (1), the active mask (2) and streaming (4).
        // Variant 5, for example, is streamed with half floats and without the mask. All sampled
        // values are exact as half floats.
        for (int variant = 0; variant < 8; ++variant) {
            SCOPED_TRACE(testing::Message() << "method " << method << ", variant " << variant);
            for (const openvdb::GridBase::Ptr& grid : grids)
                grid->setSaveFloatAsHalf(variant & 1);
            save(method | (variant & 2 ? COMPRESS_ACTIVE_MASK : COMPRESS_NONE), variant & 4);

            ASSERT_EQ(load(), ImportResult::Ok);
            // Cell (24, 0, 2) belongs to leaf 3 and has kind 2, hence 2 + 2 = 4. It is inactive,
            // so inactive values must survive the mask compression too.
            EXPECT_EQ(Vector(sample(ChSmoke, {24, 0, 2}), sample(ChFuel, {8, 7, 7}), sample(ChGreen, {})),
                      Vector(4, 1, 0.5f));
        }
    }
}

TEST_F(OpenVdbTest, RefusesABlockOfValuesThatWouldOverrunItsBuffer)
{
    addGrid("density").tree().setValue(Coord(0), 1);
    addGrid("fuel").tree().setValue(Coord(0), 1);
    for (const uint32_t method : {openvdb::io::COMPRESS_ZIP, openvdb::io::COMPRESS_BLOSC}) {
        for (const bool streamed : {false, true}) {
            save(method | openvdb::io::COMPRESS_ACTIVE_MASK, streamed);
            std::string file = TestSupport::readFile(path);

            // The first leaf's mask of one voxel, as in the topology; then again, a code, and the length of its values.
            const std::string mask = '\1' + std::string(63, '\0');
            const size_t masks = file.find(mask + mask);
            ASSERT_NE(masks, file.npos);
            const int64_t uncompressedLength = -8000;
            // In OpenVDB a negative length marks values stored uncompressed. This one announces
            // 8000 bytes, while even a full leaf of 512 floats takes only 2048.
            std::memcpy(&file[masks + 2 * mask.size() + 1], &uncompressedLength, sizeof(uncompressedLength));
            TestSupport::writeFile(path, file);
            EXPECT_EQ(load(), ImportResult::BrokenFile);
        }
    }
}

TEST_F(OpenVdbTest, RefusesATableOfLeavesThatIsLongerThanItsEntry)
{
    addGrid("density").tree().setValue(Coord(0), 1);
    save();
    std::string file = TestSupport::readFile(path);
    const std::string type = "__delayedload";
    ASSERT_NE(file.find(type), file.npos);
    // The array's length is a little-endian number, and this is its third byte, so the length
    // becomes at least 0x7f0000, over 8 million.
    file[file.find(type) + type.size() + 10] =
        0x7f; // After the entry's length and the count, the first array's length.
    TestSupport::writeFile(path, file);
    EXPECT_EQ(load("", true), ImportResult::BrokenFile);
}

TEST_F(OpenVdbTest, KeepsTheInactiveInsideOfALevelSet)
{
    openvdb::FloatTree& surface = addGrid("surface", {1, 1, 1}, 3).tree();
    // The inactive tile does not count towards the extent of the active cells, so these two voxels
    // are what stretches the frame across it.
    surface.setValue(Coord(-1), 0);
    surface.setValue(Coord(200), 0);
    surface.addTile(2, Coord(0), -3, false);
    save();

    ASSERT_EQ(load("1,surface"), ImportResult::Ok);
    // A tile of level 2 is 128 cells wide: cell 127 is still inside at -3, and cell 128 already
    // has the background of 3.
    for (const auto& [position, expected] : {std::pair(0, -3), {64, -3}, {127, -3}, {128, 3}})
        EXPECT_EQ(sample(ChT, Vector(float(position))), expected);
}

TEST_F(OpenVdbTest, AnswersEmptyHugeAndCutFilesWithoutHarm)
{
    openvdb::FloatTree& density = addGrid("density").tree();
    save();
    ASSERT_EQ(load(), ImportResult::Ok);
    EXPECT_EQ(sample(ChSmoke, {}), 0);

    density.setValue(Coord(0), 1);
    save();
    const std::string whole = TestSupport::readFile(path);
    // Cuts every 13 bytes within 600 bytes of either end and every 499 between them, which keeps
    // the number of loads low. The loop starts with an empty file and stops short of the whole
    // one.
    for (size_t kept = 0; kept < whole.size(); kept += kept < 600 || whole.size() - kept < 600 ? 13 : 499) {
        TestSupport::writeFile(path, whole.substr(0, kept));
        ASSERT_EQ(load(), ImportResult::BrokenFile) << kept << " bytes";
    }

    // The file stays small, but the box from 0 to the far voxel is huge: about 10^15 cells for the
    // first distance, and for the second about 8 * 10^27, more than a 64-bit count can hold.
    for (const int far : {100'000, 2'000'000'000}) {
        density.setValue(Coord(far), 1);
        save();
        EXPECT_EQ(load(), ImportResult::VdbOutOfMemory);
    }
}

} // namespace
