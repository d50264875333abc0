#pragma once

#include "maxsdk/color.h"

#include <windows.h>

#include <cstdint>

/// Hears of every colour that the user tries while the colour dialog is open.
class HSVCallback {
public:
    virtual void ColorChanged(const AColor& /*color*/) {}

protected:
    ~HSVCallback() = default;
};

/// Runs the application's modal colour dialog on `color`. Answers 0 when it was cancelled.
int HSVDlg_Do(HWND owner, AColor* color, HSVCallback* callback, const WCHAR* title);
/// The same for a colour of the form 0x00BBGGRR.
int HSVDlg_Do(HWND owner, uint32_t* color, HSVCallback* callback, const WCHAR* title);

/// Lets the application supply its dialog. Without one, every dialog counts as cancelled.
using ColorDialog = bool (*)(AColor& color, HSVCallback& callback, const WCHAR* title);
void SetColorDialog(ColorDialog dialog);

/// How colours are corrected for display.
struct GammaMgr {
    bool enabled = false;
    float displayGamma = 2.2f;
};

GammaMgr& GetGammaMgr();
