/*
 * Compares a set of open file names with std::set, then checks the locking of cache files at two
 * levels: by the name given to the lock, and by the system's lock on the file. In the FileLock
 * tests, lock() hands an open file to the caller, who gives it back through unlock() with the same
 * name.
 */
#include "cache/frame_data.h"
#include "cache/ovr/file_lock.h"
#include "cache/ovr/open_file_set.h"
#include "kutils/file.h"
#include "tests/support/heap.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <thread>

namespace {

std::vector<std::string> manyPaths(int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back("smoke_" + std::to_string(i) + ".ovr");
    return paths;
}

TEST(OpenFileSet, AgreesWithAStandardSet)
{
    const std::vector<std::string> paths = manyPaths(600);
    OpenFileSet set;
    std::set<std::string> expected;
    std::mt19937 random(3);
    for (int step = 0; step < 40000; ++step) {
        const std::string& path = paths[random() % paths.size()];
        // Phases of 5000 steps alternate between 49 insertions in 50 and 49 removals in 50. The
        // last one shrinks the set, so the capacity must have come down again from nearly 600
        // entries. The removal passes a copy of the path, so names must be compared by their text
        // and not by address.
        const bool growing = step / 5000 % 2 == 0;
        if ((random() % 50 > 0) == growing)
            ASSERT_EQ(set.insert(path.c_str()), expected.insert(path).second);
        else
            ASSERT_EQ(set.remove(std::string(path).c_str()), expected.erase(path) == 1);
    }
    EXPECT_EQ(set.count(), expected.size());
    EXPECT_LE(set.capacity(), 64u);
}

TEST(OpenFileSet, GrowsAtFourFifthsOrMakesDoWithoutMemory)
{
    const std::vector<std::string> paths = manyPaths(16);
    OpenFileSet roomy;
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(roomy.capacity(), 16u);
        roomy.insert(paths[i].c_str());
    }
    // The 14th name finds 13 entries, more than four fifths of 16, which is 12.8.
    EXPECT_EQ(roomy.capacity(), 32u);

    OpenFileSet starved;
    // Each allocation from here on fails, so the set cannot grow. It takes 15 names in its 16
    // slots and refuses the last.
    const TestSupport::FailAllocation failure(1, true);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(starved.insert(paths[i].c_str()), i < 15);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(starved.remove(paths[i].c_str()), i < 15);
}

class FileLock : public testing::Test {
protected:
    static constexpr Patience kBrief{.attempts = 2, .pauseMilliseconds = 1};

    FileLock() { TestSupport::writeFile(path, "cache"); }

    /// Opens the file and locks it as `name`. Null when the lock was refused.
    std::FILE* lock(const char* name, bool exclusive, Patience patience = kBrief)
    {
        // Closes the file again if the lock is refused. Otherwise release() passes it to the
        // caller.
        KUtils::FilePtr file(KUtils::fopenUtf8(path.c_str(), "rb"));
        return lockCacheFile(file.get(), name, exclusive, patience) ? file.release() : nullptr;
    }

    // A null file gives false, so a refused lock also fails the expectation around unlock().
    bool unlock(std::FILE* file, const char* name) { return file && unlockCacheFile(frame, file, name); }

    TestSupport::TempDir folder;
    // Must stay below `folder`, from which it is initialized.
    const std::string path = folder.file("a.ovr");
    CindraFrameData frame;
};

TEST_F(FileLock, ReadersOfOnePathTakeTurns)
{
    std::FILE* first = lock("a", false);
    EXPECT_FALSE(lock("a", false));

    // Waits up to about 30 seconds. The thread is joined at the end of the test, after `first` has
    // been unlocked, without which it could not succeed.
    const std::jthread waiter(
        [&] { EXPECT_TRUE(unlock(lock("a", false, {.attempts = 30000, .pauseMilliseconds = 1}), "a")); });
    EXPECT_TRUE(unlock(first, "a"));
}

/// Under another name the file meets only the system's lock, as in another process.
TEST_F(FileLock, ReadersShareTheFileButNotWithAWriter)
{
    std::FILE* reader = lock("reader", false);
    EXPECT_TRUE(unlock(lock("second reader", false), "second reader"));
    // The refused attempt must give its name back, or the same name could not lock the file below.
    EXPECT_FALSE(lock("writer", true));
    EXPECT_TRUE(unlock(reader, "reader"));

    std::FILE* writer = lock("writer", true);
    // The name "reader" is free again, so this refusal comes from the writer's lock on the file.
    EXPECT_FALSE(lock("reader", false));
    EXPECT_TRUE(unlock(writer, "writer"));
}

} // namespace
