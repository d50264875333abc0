/*
 * Checks how frame numbers are written into file names and read back, and how EnumFiles uses them
 * to choose a file on disk. The first two tests work on strings alone. The others use the
 * Enumeration fixture, which creates empty files in a temporary folder, since only names count,
 * and then searches them by pattern, requested frame and mode.
 */
#include "cdrutils/frame_pattern.h"

#include "cdrutils/enum_files.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace CDRUtils;
using CindraEnum::EnumFiles;
using CindraEnum::EnumMode;

TEST(FramePattern, WritesAndReadsBackEveryFormOfPlaceholder)
{
    // Each case runs in both directions. Widths count the sign, so -7 in four places is -007; a
    // number may exceed its width, as 123 does in ##; and widths above 12 are cut to 12. A doubled
    // percent sign stays as it is, and placeholders in the folder part are left alone.
    const struct {
        const char* pattern;
        int frame;
        const char* expected;
    } cases[] = {
        {"s_%04d.ovr", -7, "s_-007.ovr"},
        {"s_%4I.ovr", -7, "s_  -7.ovr"},
        {"s_%3u.ovr", -1, "s_4294967295.ovr"},
        {"s_<frame04>.ovr", 12, "s_0012.ovr"},
        {"s_<frame>0.ovr", 12, "s_120.ovr"},
        {"s-##_#.ovr", 123, "s-123_123.ovr"},
        {"####################", 3, "000000000003"},
        {"%099999999999d", 3, "000000000003"},
        {"100%%d_#.ovr", 5, "100%%d_5.ovr"},
        {"take#/%d\\<fra>%s#", 5, "take#/%d\\<fra>%s5"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(expandFramePattern(c.pattern, c.frame).ptr(), c.expected);
        EXPECT_EQ(frameWrittenAs(c.expected, c.pattern), c.frame) << c.pattern;
    }
    // kNoFrame drops the placeholders, while kUnknownFrame puts the given text in place of each,
    // whatever its width.
    EXPECT_STREQ(expandFramePattern("a#b%5uc", kNoFrame).ptr(), "abc");
    EXPECT_STREQ(expandFramePattern("a##b%5d", kUnknownFrame, "*").ptr(), "a*b*");
    EXPECT_FALSE(hasFramePlaceholder("data_%s_%%d_<frame_%04"));
    EXPECT_TRUE(hasFramePlaceholder("take#1/smoke.ovr"));
}

TEST(FramePattern, ReadsFramesOutOfNames)
{
    // Folder and extension play no part. Several numbers must agree in value, though not in
    // padding: -3 and -03 do, 3 and 4 do not.
    EXPECT_EQ(frameFromPattern("a/smoke_0012.ovr", "b\\smoke_*.vdb"), 12);
    EXPECT_EQ(frameFromPattern("a_-3_-03.ovr", "a_*_*.ovr"), -3);
    EXPECT_EQ(frameFromPattern("a_3_4.ovr", "a_*_*.ovr"), kUnknownFrame);
    EXPECT_EQ(frameFromPattern("smoke_12.ovr", "fire_*.ovr"), kUnknownFrame);
    EXPECT_EQ(frameFromPattern("a/smoke_big_12.ovr", "a/big_*.ovr"), kUnknownFrame);

    EXPECT_EQ(frameFromName("smoke_0012_final.ovr"), 12);
    EXPECT_EQ(frameFromName("smoke_-3.ovr"), -3);
    for (const char* name : {"v2/smoke.ovr", "v2.1/smoke3", "smoke_99999999999.ovr", ""})
        EXPECT_EQ(frameFromName(name), kUnknownFrame) << name;
    EXPECT_STREQ(getFileExtension("a.b/Smoke.1.OVR").ptr(), "ovr");
}

class Enumeration : public testing::Test {
protected:
    void create(const std::string& name) const { TestSupport::writeFile(folder.file(name), ""); }

    EnumFiles find(const std::string& pattern, int frame, EnumMode mode) const
    {
        EnumFiles files(frame, mode == EnumMode::RequestedFrame);
        files.enumerate(folder.file(pattern).c_str(), mode);
        return files;
    }

    TestSupport::TempDir folder;
};

TEST_F(Enumeration, FindsTheNearestOrTheExactFrameOfAnyPattern)
{
    for (const char* pattern : {"a_####.ovr", "b-####.vdb", "c2####.vdb", "d%4d.vdb", "e<frame03>_%i.f3d", "#f.vdb"}) {
        SCOPED_TRACE(pattern);
        for (const int frame : {-7, 3, 10, 12345})
            create(expandFramePattern(pattern, frame).ptr());

        // For 7, frame 10 is 3 away and frame 3 is 4 away. The last two requests lie so near the
        // limits of int that a distance computed in int would overflow: 2147483646 - (-7) is
        // 2147483653.
        for (const auto& [requested, nearest] :
             {std::pair{3, 3}, {-3, -7}, {7, 10}, {INT32_MAX - 1, 12345}, {INT32_MIN + 1, -7}}) {
            const EnumFiles found = find(pattern, requested, EnumMode::ExactName);
            EXPECT_EQ(found.bestFrame, nearest);
            EXPECT_EQ(found.bestPath.ptr(), folder.file(expandFramePattern(pattern, nearest).ptr()));
            EXPECT_EQ(find(pattern, requested, EnumMode::RequestedFrame).bestPath.empty(), requested != nearest);
        }
    }
}

TEST_F(Enumeration, TheFirstOfTwoEquallyNearFramesWinsAndLookalikesAreIgnored)
{
    for (const char* name : {"s_0010.ovr", "s_0020.ovr", "s_15.ovr", "s_old_0015.ovr"})
        create(name);
    // Both padded frames are 5 away. The unpadded s_15.ovr is passed over because padded files
    // exist; the next test shows such a name accepted without them.
    EXPECT_EQ(find("s_####.ovr", 15, EnumMode::ExactName).bestFrame, 10);
    EXPECT_EQ(find("s_####.ovr", 15, EnumMode::AnyName).bestFrame, 15);
}

TEST_F(Enumeration, OnlyOurOwnFormatMayLackItsPadding)
{
    for (const char* name : {"s_12.ovr", "s_30.ovr", "s_12.vdb", "s_30.vdb"})
        create(name);
    for (const EnumMode mode : {EnumMode::ExactName, EnumMode::RequestedFrame}) {
        EXPECT_EQ(find("s_####.ovr", 30, mode).bestPath.ptr(), folder.file("s_30.ovr"));
        EXPECT_TRUE(find("s_####.vdb", 30, mode).bestPath.empty());
    }
}

TEST_F(Enumeration, ASingleFileIsFoundInAFolderThatLooksLikeAPattern)
{
    std::filesystem::create_directory(folder.path() / "take#2");
    create("take#2/cloud.ovr");
    const EnumFiles found = find("take#2/cloud.ovr", 5, EnumMode::ExactName);
    EXPECT_EQ(found.bestPath.ptr(), folder.file("take#2/cloud.ovr"));
    EXPECT_EQ(found.bestFrame, kNoFrame);
    // The file exists only in the subfolder, so both a plain name and a pattern must report that
    // nothing was found.
    EXPECT_FALSE(EnumFiles(5, false).enumerate(folder.file("cloud.ovr").c_str(), EnumMode::ExactName));
    EXPECT_FALSE(EnumFiles(5, false).enumerate(folder.file("cloud#.ovr").c_str(), EnumMode::ExactName));
}

} // namespace
