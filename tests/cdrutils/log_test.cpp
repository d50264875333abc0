/*
 * Checks through captured or redirected files that log messages stay whole across threads, get
 * written when allocations fail, and go where setLogFile() sends them.
 */
#include "cdrutils/log.h"

#include "cdrutils/cindra_folder.h"
#include "tests/support/environment.h"
#include "tests/support/heap.h"
#include "tests/support/log_capture.h"

#include <gmock/gmock.h>

#include <sstream>
#include <thread>

namespace {

using namespace CDRUtils;
using namespace TestSupport;

TEST(Log, MessagesFromSeveralThreadsStayWhole)
{
    const LogCapture log;
    const auto write = [](char letter) {
        const std::string line(6000, letter); // Longer than the C library's buffer, and than a trace's.
        for (int i = 0; i < 50; ++i)
            logMessage("#%s\n", line.c_str());
    };
    {
        // Both threads join at the end of this block, so the log is read only when complete.
        const std::jthread first(write, 'a'), second(write, 'b');
    }
    std::istringstream lines(log.text());
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        ASSERT_TRUE(line == '#' + std::string(6000, line.back()));
    EXPECT_EQ(count, 100);
}

TEST(Log, WorksWithoutMemoryAndEmptiesTheFileOnlyWhenAsked)
{
    const LogCapture log;
    const FailAllocation failure(1, true);
    logMessage("first\n");
    // True empties the current file, which drops "first"; the later call with false keeps what is
    // there.
    setLogFile(nullptr, true);
    logMessage("second\n");
    setLogFile(nullptr, false);
    logMessage("%s\n", "third");
    EXPECT_EQ(log.text(), "second\nthird\n");
    // An overlong name is cut to 511 characters.
    EXPECT_EQ(setLogFile(std::string(600, 'x').c_str(), false), std::string(511, 'x'));
}

TEST(Log, CanLiveInTheProductsFolderOnTheSystemDrive)
{
    const TempDir drive;
    // Points the system drive at a temporary folder before getCindraFolder() is called.
    const ScopedVariable variable("SystemDrive", drive.path().string());
    setLogFile((getCindraFolder() + "log.txt").ptr(), false);
    logMessage("hello");
    setLogFile("", false);
    EXPECT_EQ(readFile(drive.file("CindraFX/log.txt")), "hello");
}

} // namespace
