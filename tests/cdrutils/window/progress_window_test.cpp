/*
 * Checks that milliseconds are written as hours, minutes, seconds and tenths.
 */
#include "cdrutils/window/progress_window.h"

#include <gtest/gtest.h>

using CDRUtils::CindraProgressWnd;

TEST(ProgressWindow, FormatsDurations)
{
    EXPECT_STREQ(CindraProgressWnd::formatDuration(0.0f).data(), "00:00:00.0");
    EXPECT_STREQ(CindraProgressWnd::formatDuration(3723400.0f).data(), "01:02:03.4");
    // 360,000,000 ms are 100 hours, so the hours may take three digits and do not wrap after a
    // day.
    EXPECT_STREQ(CindraProgressWnd::formatDuration(360090000.0f).data(), "100:01:30.0");
}
