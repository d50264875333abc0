#include "kutils/progress_callback.h"
#include "tests/support/recording_progress.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace KUtils;

namespace {

struct MessageRecorder : TestSupport::RecordingProgress {
    void vprint(MessageLevel level, const char* format, std::va_list arguments) override
    {
        char text[1000];
        std::vsnprintf(text, sizeof text, format, arguments);
        lines.push_back(std::to_string(int(level)) + "|" + text);
    }

    std::vector<std::string> lines;
};

struct NamedListener : AbortListener {
    NamedListener(char name, std::string& calls) : name(name), calls(calls) {}
    void setAbort(int) override { calls += name; }

    char name;
    std::string& calls;
};

TEST(ProgressCallback, TellsEachListenerOnce)
{
    std::string calls;
    NamedListener a('a', calls), b('b', calls), c('c', calls);
    MessageRecorder callback;
    EXPECT_TRUE(callback.addListener(&a) && callback.addListener(&b) && callback.addListener(&c));
    EXPECT_FALSE(callback.addListener(&b));
    EXPECT_TRUE(callback.removeListener(&a));
    EXPECT_FALSE(callback.removeListener(&a));
    callback.ProgressCallback::setAbort(true);
    EXPECT_EQ(calls, "cb");
}

TEST(ProgressCallback, PrintsMessagesAndErrorChainsAtTheirLevels)
{
    const std::string longText(505, 'x');
    MessageRecorder callback;
    callback.printWarning("%d%%", 5);
    callback.printErrorChain({});
    callback.printErrorChain(makeChainedError(makeError(nullptr, 7, nullptr), "read", -1, "%s", longText.c_str()));
    EXPECT_THAT(callback.lines, testing::ElementsAre("19998|5%", "0|No error", "0|[read] -1: " + longText, "0|  7"));
}

} // namespace
