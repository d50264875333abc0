#include "cdrutils/window/progress_view.h"

#include "cdrutils/window/iwnd.h"
#include "kutils/utf8.h"
#include "maxsdk/core.h"

#include <commctrl.h>

namespace CDRUtils {

namespace {

constexpr int kBarRange = 65535;

class ProgressDialog final : public CIWnd, public ProgressView {
public:
    ProgressDialog(HWND parent, std::atomic<bool>& cancelled)
        : parent_(parent), cancelled_(cancelled), background_(CreateSolidBrush(backgroundColor())),
          font_(CreateFontW(-11, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FF_SWISS, TEXT("Arial")))
    {
        // The window class keeps its brush for good, so ours, which follows the colour scheme, is used in onPaint.
        if (CIWnd::create(400, 130, TEXT("Cindra FX Operation"), parent, 0, WS_EX_COMPOSITED | WS_EX_TOOLWINDOW,
                          GetSysColorBrush(COLOR_WINDOW)))
            addControls();
    }

    ~ProgressDialog() override
    {
        hide();
        destroyWindow();
        DeleteObject(font_);
        DeleteObject(background_);
    }

    void show() override
    {
        if (!handle())
            return;
        ShowWindow(handle(), SW_SHOW);
        EnableWindow(parent_, FALSE);
        parentDisabled_ = true;
    }

    /// Enables the parent first, so that it is the window that becomes active.
    void hide() override
    {
        if (std::exchange(parentDisabled_, false))
            EnableWindow(parent_, TRUE);
        ShowWindow(handle(), SW_HIDE);
    }

    void setText(const char* text) override { setLabel(textLabel_, text); }

    void setProgress(const char* times, float fraction) override
    {
        setLabel(timeLabel_, times);
        SendMessageW(progressBar_, PBM_SETPOS, WPARAM(fraction * kBarRange), 0);
    }

    void pumpMessages() override
    {
        MSG message;
        while (!cancelled_ && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return PostQuitMessage(int(message.wParam)); // It is meant for the application's own loop.
            if (message.message == WM_CLOSE || message.message == WM_SYSKEYDOWN)
                continue; // Nothing may be closed under the running operation.
            // As in a dialog, Esc presses Cancel.
            if (handle() && IsDialogMessageW(handle(), &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

private:
    static COLORREF backgroundColor()
    {
        const IColorManager* const colors = GetColorManager();
        return colors ? colors->GetColor(IColorManager::Role::Background) : GetSysColor(COLOR_WINDOW);
    }

    static void setLabel(HWND label, const char* text)
    {
        KUtils::Utf8String converted(text);
        const WCHAR* const wide = converted.wide();
        SetWindowTextW(label, wide ? wide : TEXT(""));
    }

    void addControls()
    {
        const INITCOMMONCONTROLSEX needed = {sizeof needed, ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&needed);

        const auto [width, height] = clientSize();
        textLabel_ = addChild(WC_STATICW, TEXT(""), 0, {2, 7}, {width - 4, 20});
        timeLabel_ = addChild(WC_STATICW, TEXT(""), 0, {2, 27}, {width - 4, 20});
        for (const HWND label : {textLabel_, timeLabel_})
            SendMessageW(label, WM_SETFONT, WPARAM(font_), FALSE);
        progressBar_ = addChild(PROGRESS_CLASSW, TEXT("Progress"), 0, {2, 47}, {width - 4, 15});
        SendMessageW(progressBar_, PBM_SETRANGE32, 0, kBarRange);
        addChild(WC_BUTTONW, TEXT("Cancel"), IDCANCEL, {width / 2 - 50, height - 25}, {100, 20});
    }

    bool wantsCanvas() override { return false; }
    bool onEraseBkgnd() override { return true; }
    void onPaint(const PAINTSTRUCT& paint) override { FillRect(paint.hdc, &paint.rcPaint, background_); }

    HBRUSH onCtlColor(HWND, HDC context) override
    {
        const IColorManager* const colors = GetColorManager();
        if (!colors)
            return nullptr;
        SetTextColor(context, colors->GetColor(IColorManager::Role::Text));
        SetBkColor(context, colors->GetColor(IColorManager::Role::Background));
        return background_;
    }

    void onCommand(int id) override
    {
        if (id == IDCANCEL)
            cancelled_ = true;
    }

    const HWND parent_;
    std::atomic<bool>& cancelled_;
    const HBRUSH background_;
    const HFONT font_;
    HWND textLabel_ = nullptr;
    HWND timeLabel_ = nullptr;
    HWND progressBar_ = nullptr;
    bool parentDisabled_ = false;
};

} // namespace

std::unique_ptr<ProgressView> ProgressView::create(HWND parent, std::atomic<bool>& cancelled)
{
    std::unique_ptr<ProgressDialog> dialog(new (std::nothrow) ProgressDialog(parent, cancelled));
    return dialog && dialog->handle() ? std::move(dialog) : nullptr;
}

} // namespace CDRUtils
