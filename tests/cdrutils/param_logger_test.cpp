/*
 * Checks which parameters logChanges() appends to a file, and when. The fixture is itself the
 * logger: its overrides serve values from `step` and `sizes`, the tests change those, and log()
 * returns just the text that one call added.
 */
#include "cdrutils/param_logger.h"
#include "tests/support/paths.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace CDRUtils;

namespace {

class ParamLogger : public testing::Test, public BaseParamLogger {
protected:
    bool getParam(int index, CdrString& name, int& count) override
    {
        // Valid for the indices 0 to 3, which is why logChanges() is given a count of 4.
        name = std::array{"step", "sizes", "color", "hidden"}[index];
        count = index == 1 ? int(sizes.size()) : kSingleValue;
        // The last parameter reports false and must not appear in any output.
        return index != 3;
    }

    void getValueText(int index, CdrString& text, int element) override
    {
        text.format("%d", index == 1 ? sizes[element] : step);
    }

    /// What the call appends to the file.
    std::string log(int frame, uint64_t id = 1, int key = 0)
    {
        const std::string path = folder.file("params.txt");
        const size_t before = TestSupport::readFile(path).size();
        // The last argument names parameters to leave out, and case matters: "color" is dropped
        // while "step" is still written despite "Step".
        const bool written = logChanges(path.c_str(), "Fire", {0, id}, key, 4, frame, "Step, color");
        std::string text = TestSupport::readFile(path).substr(before);
        std::erase(text, '\r');
        EXPECT_EQ(written, !text.empty());
        return text;
    }

    static std::string header(int frame) { return std::string(21, '_') + "F" + std::to_string(frame) + "\nFire\n"; }

    TestSupport::TempDir folder;
    int step = 5;
    std::vector<int> sizes = {1, 2};
};

TEST_F(ParamLogger, WritesEverythingOnceAndThenOnlyChanges)
{
    EXPECT_EQ(log(0), header(0) + "step=5\nsizes=2 -> 1,2,\n");
    EXPECT_EQ(log(1), "");
    sizes.clear();
    EXPECT_EQ(log(2), header(2) + "sizes=0 -> \n");

    // A parameter is written once per frame.
    step = 6;
    sizes = {3};
    // `sizes` was already written in frame 2, so its new value is held back; `step` was last
    // written in frame 0.
    EXPECT_EQ(log(2), header(2) + "step=6\n");

    const std::string everything = header(2) + "step=6\nsizes=1 -> 3,\n";
    // A different id or key has its own record of written values, so everything counts as new.
    EXPECT_EQ(log(2, 2), everything);
    EXPECT_EQ(log(2, 1, 1), everything);
}

TEST_F(ParamLogger, ChangesWaitWhileTheFileCannotBeOpened)
{
    const std::string unreachable = folder.file("missing/params.txt");
    EXPECT_FALSE(logChanges(unreachable.c_str(), "Fire", {0, 1}, 0, 4, 0, nullptr));
    EXPECT_EQ(log(0), header(0) + "step=5\nsizes=2 -> 1,2,\n");
    step = 6;
    // A failed open must not mark the new value as written, or the next call would have nothing to
    // report.
    EXPECT_FALSE(logChanges(unreachable.c_str(), "Fire", {0, 1}, 0, 4, 1, nullptr));
    EXPECT_EQ(log(1), header(1) + "step=6\n");
}

} // namespace
