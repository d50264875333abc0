#include "cdrutils/window/iwnd.h"
#include "kutils/scope_exit.h"

#include <commctrl.h>

namespace CDRUtils {

namespace {

class InputBox final : public CIWnd {
public:
    bool open(const WCHAR* title, const WCHAR* text, HWND parent)
    {
        constexpr int kEditId = 254;
        if (!create(300, 50, title, parent, WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW, GetSysColorBrush(COLOR_WINDOW)))
            return false;
        const auto [width, height] = clientSize();
        addChild(WC_BUTTONW, TEXT("OK"), IDOK, {width / 2 - 50, height - 25}, {100, 20}, WS_TABSTOP);
        edit_ =
            addChild(WC_EDITW, text, kEditId, {2, 2}, {width - 4, 20}, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
        ShowWindow(handle(), SW_SHOW);
        // The old text is selected, as when a dialog's edit box takes the focus, so that typing replaces it.
        SetFocus(edit_);
        SendMessageW(edit_, EM_SETSEL, 0, -1);
        return edit_ != nullptr;
    }

    /// True when OK was pressed.
    bool waitForAnswer()
    {
        MSG message = {};
        while (handle() && answer_ == 0 && GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (!IsDialogMessageW(handle(), &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        if (message.message == WM_QUIT)
            PostQuitMessage(int(message.wParam)); // It is meant for the application's own loop.
        return handle() && answer_ == IDOK;
    }

    void copyText(WCHAR* text, int capacity) const { GetWindowTextW(edit_, text, capacity); }

private:
    bool wantsCanvas() override { return false; }

    /// The window class has the brush of whoever made the first window, which may be none.
    void onPaint(const PAINTSTRUCT& paint) override
    {
        FillRect(paint.hdc, &paint.rcPaint, GetSysColorBrush(COLOR_WINDOW));
    }

    /// Enter and Esc arrive here too, from IsDialogMessageW.
    void onCommand(int id) override
    {
        if (id != IDOK && id != IDCANCEL)
            return;
        answer_ = id;
        wakeLoop();
    }

    void onDestroy() override { wakeLoop(); }

    /// The close box only cancels: the window must stay until its owner is enabled again. As a dialog does, the box
    /// gives the focus back to its edit box when the user comes back to it from another window.
    bool preTranslate(UINT& message, WPARAM& wParam, LPARAM&) override
    {
        if (message == WM_CLOSE)
            onCommand(IDCANCEL);
        if (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE && edit_) {
            SetFocus(edit_);
            return true;
        }
        return message == WM_CLOSE;
    }

    /// A sent message is handled inside GetMessageW, which goes on waiting for a posted one.
    static void wakeLoop() { PostMessageW(nullptr, WM_NULL, 0, 0); }

    HWND edit_ = nullptr;
    int answer_ = 0;
};

} // namespace

bool CIWnd::Input(const WCHAR* title, WCHAR* text, int capacity, HWND parent)
{
    InputBox box;
    if (!box.open(title, text, parent))
        return false;

    // Keeps the user from closing the editor that waits for the answer. The owner is enabled again before the box
    // goes, or another application would become active.
    const HWND owner = parent ? GetAncestor(parent, GA_ROOT) : nullptr;
    const bool wasEnabled = owner && !EnableWindow(owner, FALSE);
    const KUtils::ScopeExit enableOwner([&] {
        if (wasEnabled)
            EnableWindow(owner, TRUE);
    });

    if (!box.waitForAnswer())
        return false;
    box.copyText(text, capacity);
    return true;
}

} // namespace CDRUtils
