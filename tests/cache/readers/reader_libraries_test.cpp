/*
 * Tests how the reader libraries are searched for, loaded and refused. The search itself is a
 * plain function, tested in this process. Loading changes state that lasts as long as the process,
 * so those scenarios run in child processes, where the order of the initCacheIO calls matters:
 * each result depends on what earlier calls loaded or used up.
 */
#include "cache/readers/reader_libraries.h"

#include "cdrutils/dynamic_library.h"
#include "tests/support/environment.h"
#include "tests/support/held_grid.h"

#include <gtest/gtest.h>

using namespace CacheIO;
using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

constexpr int kBoth = kField3DReader | kOpenVDBReader;

/// A process gets one attempt at each library, so every scenario needs its own.
template <class Scenario>
void inFreshProcess(Scenario scenario)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: a failed expectation makes HasFailure true, so it
    // exits with 1 and the parent's check fails. An ASSERT only leaves the scenario, and the exit
    // still follows.
    EXPECT_EXIT((scenario(), std::exit(testing::Test::HasFailure())), testing::ExitedWithCode(0), "");
}

std::string found(const char* searchPaths, const char* suffix)
{
    // The stale content shows that a failed search must empty the buffer.
    char path[1024] = "stale";
    const bool success = findReaderLibrary(path, sizeof(path), "f3dlink", searchPaths, suffix);
    EXPECT_EQ(success, *path != '\0');
    return path;
}

TEST(ReaderLibraries, AreFoundInTheFirstFolderThatHasThem)
{
    const TempDir first, second;
    const std::string folder = first.file("biblioth\xC3\xA8que");
    // The same folder as above, whose name is spelled there in UTF-8 bytes, the encoding search
    // paths are expected in.
    fs::create_directory(first.path() / u8"biblioth\u00E8que");
    writeFile(folder + "/f3dlink_S.dll", "");
    writeFile(second.file("f3dlink_S.dll"), "");

    const std::string tooLong(1020, 'x');
    // 1020 characters plus the file name exceed the buffer of 1024, so that folder is skipped and
    // the search goes on.
    EXPECT_EQ(found((tooLong + ";nowhere;" + folder + ";" + second.file("")).c_str(), "S"), folder + "/f3dlink_S.dll");
    EXPECT_EQ(found((folder + "/").c_str(), "S"), folder + "/f3dlink_S.dll");
    EXPECT_EQ(found(folder.c_str(), "T"), "");
    EXPECT_EQ(found(nullptr, "S"), "f3dlink_S.dll");
    // Without a suffix the bare name is returned, though the folder holds no such file.
    EXPECT_EQ(found(folder.c_str(), nullptr), "f3dlink.dll");
    EXPECT_EQ(found(nullptr, tooLong.c_str()), "");
}

TEST(ReaderLibraries, OnlyThoseAskedForAndPresentAreReported)
{
    inFreshProcess([] {
        const std::string bin = binDir().string();
        EXPECT_EQ(initCacheIO(0, nullptr, nullptr), 0);
        // A library that is not found does not use up its attempt, so the next call can still load
        // one.
        EXPECT_EQ(initCacheIO(kBoth, nullptr, "absent"), 0);
        EXPECT_EQ(initCacheIO(kBoth, bin.c_str(), "plain"), kOpenVDBReader);
        EXPECT_EQ(initCacheIO(kField3DReader, nullptr, nullptr), kField3DReader);
        // Libraries already loaded are reported whatever the suffix.
        EXPECT_EQ(initCacheIO(kBoth, nullptr, "absent"), kBoth);
    });
}

TEST(ReaderLibraries, OneThatWasRefusedStaysUnavailable)
{
    for (const char* suffix : {"noinit", "nolisting"}) {
        inFreshProcess([=] {
            EXPECT_EQ(initCacheIO(kBoth, nullptr, suffix), 0);
            // Both names would load in a new process, but the refusal above has spent the
            // attempts.
            EXPECT_EQ(initCacheIO(kField3DReader, nullptr, nullptr) | initCacheIO(kOpenVDBReader, nullptr, "plain"), 0);

            CindraFrameData frame;
            EXPECT_EQ(importF3DFrame("a.f3d", &frame, "2,density", false), ImportResult::LibraryMissing);
            EXPECT_EQ(importVDBFrame("a.vdb", &frame, "", false, nullptr), ImportResult::LibraryMissing);
        });
    }
}

TEST(ReaderLibraries, AreNotTakenFromTheCurrentDirectory)
{
    inFreshProcess([] {
        const TempDir dir;
        fs::create_directory(dir.path() / "lib");
        for (const char* folder : {".", "lib"})
            fs::copy_file(binDir() / "f3dlink.dll", dir.path() / folder / "f3dlink_planted.dll");
        fs::current_path(dir.path());
        EXPECT_EQ(initCacheIO(kField3DReader, nullptr, "planted"), 0);
        {
            const ScopedVariable searchPath("PATH", "lib"); // A folder that is found from the current one.
            EXPECT_EQ(initCacheIO(kField3DReader, nullptr, "planted"), 0);
        }
        // Leaves the folder before dir is destroyed, since Windows does not remove a process's
        // current directory.
        fs::current_path(binDir());
    });
}

TEST(ReaderLibraries, HeldGridsAreRefusedWithoutTheEntriesToReadThem)
{
    inFreshProcess([] {
        ASSERT_EQ(initCacheIO(kOpenVDBReader, nullptr, "nogrids"), kOpenVDBReader);
        const TempDir dir;
        const std::string path = dir.file("a.vdb");
        writeGridFile(path, {{"density", {1, 1, 1}, {1}}});

        CindraFrameData frame;
        // With true as the fourth argument the import gets by without the grid entries; with
        // false, below, it needs them.
        EXPECT_EQ(importVDBFrame(path.c_str(), &frame, "", true, nullptr), ImportResult::Ok);

        // That library cannot free its grid either, so it borrows the entry of its complete twin.
        CDRUtils::DynamicLibrary complete;
        ASSERT_TRUE(complete.load("vdblink_plain.dll"));
        complete.bind(vdbEntries.deleteGridData, "DeleteVDBgridData");
        EXPECT_EQ(importVDBFrame(path.c_str(), &frame, "", false, nullptr), ImportResult::LibraryMissing);
        EXPECT_FALSE(frame.getGridChannel(GridChannels::ChSmoke).valid);
    });
}

} // namespace
