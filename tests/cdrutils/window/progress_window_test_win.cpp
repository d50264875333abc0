/*
 * Runs the progress window over a real main window. An operation lasts from begin() to end(),
 * shows the window and disables the main one in between, and update() is where the display and the
 * waiting messages are dealt with.
 */
#include "cdrutils/window/progress_window.h"
#include "tests/cdrutils/window/fake_user_win.h"

#include <commctrl.h>

using CDRUtils::CindraProgressWnd;

namespace {

class ProgressDialog : public testing::Test {
protected:
    // The order matters: the progress window needs the main handle, and the search finds the
    // window, still hidden, only once progress has made it.
    MainWindow main;
    CindraProgressWnd progress{main.handle};
    HWND window = findOwnWindow(L"Cindra FX Operation");
};

TEST_F(ProgressDialog, ShowsTheOperationWhileTheParentIsDisabled)
{
    EXPECT_FALSE(IsWindowVisible(window));
    progress.begin();
    progress.setText("Optimizing Volumetrics");
    progress.setTotal(400);
    progress.setCurrent(100);
    progress.update();
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(IsWindowEnabled(main.handle));

    const HWND textLine = GetWindow(window, GW_CHILD);
    const HWND timeLine = GetWindow(textLine, GW_HWNDNEXT);
    EXPECT_EQ(textOf(textLine), L"Optimizing Volumetrics");
    // The times vary from run to run, so just the two ends of the line are compared.
    EXPECT_TRUE(textOf(timeLine).starts_with(L"[00:") && textOf(timeLine).ends_with(L" est]"));
    // 100 of 400 is a quarter of the bar's range, 65535 / 4 = 16383.
    EXPECT_EQ(SendMessageW(GetWindow(timeLine, GW_HWNDNEXT), PBM_GETPOS, 0, 0), 65535 / 4);

    progress.end();
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_TRUE(IsWindowEnabled(main.handle));
}

TEST_F(ProgressDialog, CancelOrEscGivesTheApplicationBackUntilTheNextOperation)
{
    // Both passes use one object, which shows that it can be used again after a cancel.
    for (const bool escape : {false, true}) {
        progress.begin();
        if (escape)
            pressKey(window, VK_ESCAPE);
        else
            press(window, IDCANCEL);
        progress.update();
        EXPECT_TRUE(progress.isAborted());
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_TRUE(IsWindowEnabled(main.handle));
        progress.begin();
        EXPECT_FALSE(progress.isAborted());
        progress.end();
    }
}

TEST_F(ProgressDialog, DropsCloseRequestsButLeavesQuitToTheApplication)
{
    progress.begin();
    PostMessageW(main.handle, WM_CLOSE, 0, 0);
    PostQuitMessage(3);
    progress.update();
    // By default WM_CLOSE destroys a window, so the main window would be gone had the message
    // reached it.
    EXPECT_TRUE(IsWindow(main.handle));
    MSG message = {};
    // The loop stops at WM_QUIT without dispatching it. If the queue runs empty first, the next
    // check fails.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_QUIT)
        DispatchMessageW(&message);
    EXPECT_EQ(message.message, UINT(WM_QUIT));
    EXPECT_EQ(message.wParam, 3u);
}

} // namespace
