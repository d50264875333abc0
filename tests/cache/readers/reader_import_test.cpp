/*
 * Tests the import of grid files into a frame, from parsing the channel mappings to sampling the
 * loaded values. Each fixture test runs once for f3d and once for vdb: it writes a small file,
 * loads it through the frame and compares channels or error codes. The two formats differ in
 * storage, since vdb channels stay held as sparse grids while f3d ones become dense, and in their
 * failure codes. Several tests load repeatedly into one frame, so each load must also clear what
 * the last one left.
 */
#include "cache/readers/grid_mapping.h"
#include "host/readers/grid_file.h"
#include "tests/support/heap.h"
#include "tests/support/held_grid.h"

#include <gmock/gmock.h>

using namespace GridChannels;
using namespace TestSupport;
using CDRUtils::Vec3i;

namespace {

TEST(GridMappings, ParseAndFormatAgreeAndDropWhatIsNoChannel)
{
    const std::pair<const char*, const char*> cases[] = {
        {"1,Temperature_cdr;2,Smoke_cdr;", "1,Temperature_cdr;2,Smoke_cdr;"},
        {"4,VelX;5,a,b", "4,VelX;5,a,b;"},
        {"-1,a;26,b;4294967298,c;25,d;7", "25,d;7,;"},
        {nullptr, ""}};
    for (const auto& [text, expected] : cases) {
        CacheIO::GridMappings mappings;
        parseGridMappings(text, mappings);
        CDRUtils::CdrString formatted = "stale";
        formatGridMappings(mappings, formatted);
        EXPECT_STREQ(formatted.ptr(), expected);
    }
}

/// The parameter is the file's extension.
class ReaderImportTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        loadPlainVdbReader();
        ASSERT_TRUE(initCacheIO(CacheIO::kField3DReader, nullptr, nullptr));
    }

    ImportResult load(const char* mapping, bool headerOnly = false)
    {
        return frame.loadFile(path.c_str(), mapping, 7.0, true, headerOnly);
    }

    const bool isVdb = GetParam() == "vdb";
    const TempDir dir;
    const std::string path = dir.file("frame." + GetParam());
    // Members are destroyed in reverse order, so the frame declared after this one has released
    // its memory before the check ends. Keep that order.
    const LeakCheck leaks;
    CindraFrameData frame;
};

INSTANTIATE_TEST_SUITE_P(BothLibraries, ReaderImportTest, testing::Values("f3d", "vdb"));

TEST_P(ReaderImportTest, FillsTheMappedChannels)
{
    writeGridFile(path, {{"soot", {2, 1, 2}, {1, 2, 0, 4}}, {"heat", {2, 1, 2}, {5, 6, 7, 8}}});

    // The file has no grid called Temperature_cdr: this name stands for the channel's usual grids,
    // here heat. A mapped grid that is absent is skipped without an error.
    ASSERT_EQ(load("2,soot;10,absent;1,Temperature_cdr"), ImportResult::Ok);
    EXPECT_EQ(frame.resolution, (Vec3i{2, 1, 2}));
    EXPECT_EQ(frame.channelFlags, bit(ChSmoke) | bit(ChT));
    EXPECT_EQ(frame.getGridChannel(ChSmoke).storage->isVDB != 0, isVdb);
    EXPECT_EQ(frame.getGridChannel(ChSmoke).storage->read(3), 4);
    EXPECT_EQ(frame.params.time, 7.0);
    float range[2];
    EXPECT_TRUE(frame.getChannelRange(ChT, range));
    // The second number is the width of the range, not its maximum: 8 - 5 = 3.
    EXPECT_THAT(range, testing::ElementsAre(5, 3));

    // A header-only load announces the channel but leaves it without values.
    ASSERT_EQ(load("2,soot", true), ImportResult::Ok);
    EXPECT_TRUE(frame.hasGridChannel(ChSmoke));
    EXPECT_FALSE(frame.getGridChannel(ChSmoke).valid);
}

TEST_P(ReaderImportTest, OnlyOpenVdbFilesNeedNoMappingAndKeepTheirOwnTime)
{
    writeGridFile(path, {{"anything", {1, 1, 1}, {1}}}, 2.5);
    ASSERT_EQ(load(""), isVdb ? ImportResult::Ok : ImportResult::NoMappings);
    if (isVdb) {
        EXPECT_TRUE(frame.hasGridChannel(ChSmoke));
        EXPECT_EQ(frame.params.time, 2.5);
    }
}

TEST_P(ReaderImportTest, DropsAVelocityThatLacksAComponent)
{
    // The speed is sqrt(3 * 3 + 0 * 0 + 4 * 4) = 5. A component that is zero everywhere still
    // counts as present.
    writeGridFile(path, {{"vel.x", {1, 1, 1}, {3}}, {"vel.y", {1, 1, 1}, {0}}, {"vel.z", {1, 1, 1}, {4}}});

    ASSERT_EQ(load("4,vel.x;5,vel.y;6,VelocityZ_cdr"), ImportResult::Ok);
    EXPECT_EQ(frame.getGridChannel(ChSpeed).storage->read(0), 5);

    // Without the third component the other two are dropped as well, including those of the
    // previous load.
    ASSERT_EQ(load("4,vel.x;5,vel.y"), ImportResult::Ok);
    EXPECT_EQ(frame.channelFlags, 0u);
    EXPECT_FALSE(frame.getGridChannel(ChVelX).valid);
}

TEST_P(ReaderImportTest, RowsOfChannelsAreSampledAlikeHeldOrNot)
{
    // Linear fields, which trilinear sampling reproduces exactly at these fractions; larger than the reader's blocks.
    constexpr Vec3i kSize = {19, 10, 17};
    const auto field = [&](float offset) {
        std::vector<float> values;
        for (int64_t i = 0; i < cellCount(kSize); ++i) {
            const Vec3i cell = CDRUtils::cellAt(kSize, i);
            values.push_back(offset + float(cell.x) - 4.0f * float(cell.y) + 16.0f * float(cell.z));
        }
        return values;
    };
    writeGridFile(path, {{"vel.x", kSize, field(1000)}, {"vel.y", kSize, field(2000)}, {"vel.z", kSize, field(3000)}});
    ASSERT_EQ(load("4,vel.x;5,vel.y;6,vel.z"), ImportResult::Ok);
    for (const GridChannels::Enum channel : {ChVelX, ChVelY, ChVelZ})
        ASSERT_EQ(frame.getGridChannel(channel).storage->isVDB != 0, isVdb);

    // Several points lie between cells 7 and 8 or 15 and 16, so their eight neighbours come from
    // different blocks of 8. The first point expects 1.5 - 1 + 28 = 28.5, and the offsets of 1000,
    // 2000 and 3000 reveal a mixed-up channel.
    for (const KUtils::Vector& p : {KUtils::Vector(1.5f, 0.25f, 1.75f), KUtils::Vector(7.5f, 7.75f, 8.25f),
                                    KUtils::Vector(15.25f, 3.5f, 15.75f), KUtils::Vector(17.75f, 8.5f, 0.0f)}) {
        const float expected = p.x - 4.0f * p.y + 16.0f * p.z;
        float out[3];
        EXPECT_TRUE(frame.sampleChannels({p.x, p.y, p.z}, ChVelX, 3, out));
        EXPECT_THAT(out, testing::ElementsAre(1000 + expected, 2000 + expected, 3000 + expected)) << p.x;
        EXPECT_TRUE(frame.sampleChannels({p.x, p.y, p.z}, ChVelZ, 1, out));
        EXPECT_EQ(out[0], 3000 + expected);
    }
}

TEST_P(ReaderImportTest, PassesTheLibrarysFailuresOn)
{
    EXPECT_EQ(load("2,a"), ImportResult::CannotOpen);

    const std::string whole = Readers::Plain::encode({{"a", {2, 1, 1}, {1, 2}}});
    // Starts with an empty file and cuts the content ever later, so that headers and values are
    // both hit.
    for (size_t length = 0; length < whole.size(); length += 7) {
        writeFile(path, whole.substr(0, length));
        EXPECT_EQ(load("2,a"), isVdb ? ImportResult::BrokenFile : ImportResult::F3dUnreadable) << length;
    }

    // The start of a file of the real format, which the stand-in for its reader cannot read.
    const std::string realStart = isVdb ? std::string("\x20\x42\x44\x56\0\0\0\0", 8) : "\x89HDF\r\n\x1a\n";
    writeFile(path, realStart + std::string(64, '\x01'));
    EXPECT_EQ(load("2,a"), Readers::kFormatNotInThisBuild);

    // One frame around both voxels would need about 1e5^3 = 1e15 cells, which must end in an error
    // code.
    writeGridFile(path,
                  {{"a", {1, 1, 1}, {1}}, {"b", {1, 1, 1}, {1}, KUtils::Transform::translation(KUtils::Vector(1e5f))}});
    EXPECT_EQ(load("2,a;1,b"), isVdb ? ImportResult::VdbOutOfMemory : ImportResult::F3dOutOfMemory);
}

TEST_P(ReaderImportTest, ReadingCostsNoMoreMemoryThanThreeTimesTheFileAndAnAllowance)
{
    // Two voxels so far apart that the frame around them takes more than the allowance before a value is read: dense
    // channels of 401^3 voxels, or, held, tables of 301^3 blocks.
    constexpr int64_t kAllowance = int64_t{150} << 20;
    const KUtils::Vector apart(isVdb ? 2400.0f : 400.0f);
    const std::string file =
        Readers::Plain::encode({{"a", {1, 1, 1}, {1}}, {"b", {1, 1, 1}, {1}, KUtils::Transform::translation(apart)}});
    writeFile(path, file);

    // Created after the file has been encoded and written, so that only the load lies between here
    // and the count.
    const GrantedBytes granted;
    EXPECT_EQ(load("2,a;1,b"), isVdb ? ImportResult::VdbOutOfMemory : ImportResult::F3dOutOfMemory);
    EXPECT_LE(granted.count(), 3 * std::ssize(file) + kAllowance);
}

} // namespace
