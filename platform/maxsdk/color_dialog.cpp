/*
 * Routes colour picking to a replaceable dialog function; the packed-colour overload converts to
 * floats, calls the other one and converts back.
 */
#include "maxsdk/color_dialog.h"

#include <algorithm>
#include <cmath>

namespace {

ColorDialog installedDialog = nullptr;

} // namespace

int HSVDlg_Do(HWND /*owner*/, AColor* color, HSVCallback* callback, const WCHAR* title)
{
    return installedDialog && installedDialog(*color, *callback, title);
}

int HSVDlg_Do(HWND owner, uint32_t* color, HSVCallback* callback, const WCHAR* title)
{
    const auto unpack = [&](int shift) { return float(*color >> shift & 0xff) / 255.0f; };
    // Clamping keeps a channel from spilling into its neighbour; 0.5 gives 127.5, which rounds to
    // 128.
    const auto pack = [](float value) { return uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); };

    AColor picked(unpack(0), unpack(8), unpack(16));
    const int answer = HSVDlg_Do(owner, &picked, callback, title);
    // A cancelled dialog leaves the caller's colour untouched, even if the picked copy has
    // changed.
    if (answer)
        *color = pack(picked.r) | pack(picked.g) << 8 | pack(picked.b) << 16;
    return answer;
}

void SetColorDialog(ColorDialog dialog)
{
    installedDialog = dialog;
}

GammaMgr& GetGammaMgr()
{
    static GammaMgr manager;
    return manager;
}
