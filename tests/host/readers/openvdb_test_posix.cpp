#include "tests/support/held_grid.h"

#include <gtest/gtest.h>
#include <openvdb/io/File.h>
#include <openvdb/openvdb.h>
#include <tbb/global_control.h>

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
        openvdb::initialize();
        ASSERT_TRUE(loadVdbLibrary(nullptr, nullptr));
    }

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

    void save() const { openvdb::io::File(path).write(grids); }

    ImportResult load(const char* mapping = "", bool headerOnly = false)
    {
        return frame.loadFile(path.c_str(), mapping, 0.0, true, headerOnly);
    }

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
    density.tree().addTile(1, Coord(0, 0, 0), 0.5f, true);
    density.insertMeta("time", openvdb::FloatMetadata(1.5f));
    addGrid<openvdb::Vec3SGrid>("vel", voxel).tree().setValue(Coord(30, 2, -4), {1, 2, 3});
    addGrid<openvdb::DoubleGrid>("temperature", voxel, 300); // Empty.
    addGrid<openvdb::Int32Grid>("fuel", voxel).tree().setValue(Coord(500, 0, 0), 1);
    save();

    ASSERT_EQ(load("", true), ImportResult::Ok);
    const KUtils::Transform fromHeader = frame.gridTransform;
    EXPECT_EQ(frame.resolution, (Vec3i{51, 11, 12}));
    EXPECT_FALSE(frame.channels[ChSmoke].valid);

    ASSERT_EQ(load(), ImportResult::Ok);
    EXPECT_EQ(frame.gridTransform, fromHeader);
    EXPECT_EQ(frame.channelFlags, bit(ChT) | bit(ChSmoke) | kVelocityMask);
    EXPECT_EQ(frame.params.time, 1.5);
    EXPECT_EQ(sample(ChSmoke, {-10, -0.75f, 2}), 0.75f);
    EXPECT_EQ(sample(ChSmoke, {3.5f, 1.75f, 14}), 0.5f);
    EXPECT_EQ(sample(ChSmoke, {4, 1, 2}), 0);
    EXPECT_EQ(sample(ChT, {0, 0, 0}), 300);
    const Vector at(15, 0.5f, -8);
    EXPECT_EQ(Vector(sample(ChVelX, at), sample(ChVelY, at), sample(ChVelZ, at)), Vector(2, 8, 1.5f)) << "in voxels";
}

TEST_F(OpenVdbTest, ResamplesACoarserTurnedGridOntoTheFinest)
{
    const auto ramp = [](const openvdb::Vec3d& p) { return float(p.x() + 2 * p.y() - p.z()); };
    openvdb::FloatGrid& heat = addGrid("heat", {2, 2, 2});
    heat.transform().postRotate(0.5, openvdb::math::Z_AXIS);
    heat.transform().postTranslate({0.3, 0, 1});
    for (const Coord& cell : openvdb::CoordBBox(Coord(-4), Coord(4)))
        heat.tree().setValue(cell, ramp(heat.indexToWorld(cell)));
    addGrid("density", {0.5, 0.5, 0.5}).tree().setValue(Coord(1, 1, 1), 1);
    save();

    ASSERT_EQ(load(), ImportResult::Ok);
    EXPECT_EQ(frame.gridTransform.m, KUtils::Matrix::diagonal(Vector(2)));
    EXPECT_EQ(sample(ChSmoke, Vector(0.5f)), 1);
    EXPECT_NEAR(sample(ChT, {3.2f, -1.7f, 6.1f}), ramp({3.2, -1.7, 6.1}), 1e-4f);
}

TEST_F(OpenVdbTest, KeepsTheInactiveInsideOfALevelSet)
{
    openvdb::FloatTree& surface = addGrid("surface", {1, 1, 1}, 3).tree();
    surface.setValue(Coord(-1), 0);
    surface.setValue(Coord(200), 0);
    surface.addTile(2, Coord(0), -3, false);
    save();

    ASSERT_EQ(load("1,surface"), ImportResult::Ok);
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
    for (size_t kept = 0; kept < whole.size(); kept += kept < 600 || whole.size() - kept < 600 ? 13 : 499) {
        TestSupport::writeFile(path, whole.substr(0, kept));
        ASSERT_EQ(load(), ImportResult::BrokenFile) << kept << " bytes";
    }

    for (const int far : {100'000, 2'000'000'000}) {
        density.setValue(Coord(far), 1);
        save();
        EXPECT_EQ(load(), ImportResult::VdbOutOfMemory);
    }
}

} // namespace
