// Linux only, where the platform layer lets a test play the debugger.
#include "cdrutils/log.h"
#include "kutils/text.h"

#include <windows.h>

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

TEST(DebugOutput, GetsTracesButNoOtherLogMessages)
{
    static std::vector<std::string> heard;
    heard.clear();
    setDebugOutputListener([](const char* text) { heard.emplace_back(text); });
    CDRUtils::logMessage("#trace %d\n", 1);
    CDRUtils::logMessage("[INFO] not a trace\n");
    KUtils::debugPrint("%s", std::string(5000, '\xE9').c_str());
    setDebugOutputListener(nullptr);
    EXPECT_THAT(heard, testing::ElementsAre("#trace 1\n", std::string(4095, '\xE9')));
}

} // namespace
