// The bitmap behind a CIWnd's canvas, and what is drawn with GDI: text and the focus frame.

#include "cdrutils/array.h"
#include "cdrutils/window/iwnd.h"
#include "kutils/numeric.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>

namespace CDRUtils {

namespace {

/// A top-down bitmap whose pixels have the byte order of a COLORREF.
HBITMAP createBitmap(HDC context, int width, int height, void*& pixels)
{
    struct {
        BITMAPINFOHEADER header = {};
        DWORD masks[3] = {0xFF, 0xFF00, 0xFF0000};
    } info;
    info.header.biSize = sizeof info.header;
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = BI_BITFIELDS;
    return CreateDIBSection(context, reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels, nullptr, 0);
}

} // namespace

void CIWnd::resizeCanvas(int newWidth, int newHeight)
{
    if (newWidth <= 0 || newHeight <= 0)
        newWidth = newHeight = 1;
    if (hasCanvas() && newWidth == width() && newHeight == height())
        return;
    if (!canvasContext_) {
        canvasContext_ = CreateCompatibleDC(nullptr);
        SetBkMode(canvasContext_, TRANSPARENT);
    }

    void* bits = nullptr;
    const HBITMAP bitmap = createBitmap(canvasContext_, newWidth, newHeight, bits);
    if (!bitmap)
        return; // A canvas of the old size is better than none.
    SelectObject(canvasContext_, bitmap);
    if (canvasBitmap_)
        DeleteObject(canvasBitmap_);
    canvasBitmap_ = bitmap;
    attachPixels(static_cast<CanvasColor*>(bits), newWidth, newHeight);
}

void CIWnd::releaseCanvas()
{
    attachPixels(nullptr, 0, 0);
    if (canvasContext_)
        DeleteDC(std::exchange(canvasContext_, nullptr));
    if (canvasBitmap_)
        DeleteObject(std::exchange(canvasBitmap_, nullptr));
}

void CIWnd::invalidate()
{
    canvasFlags.set(CanvasFlag::Dirty);
    if (window_)
        InvalidateRect(window_, nullptr, FALSE);
}

void CIWnd::paint()
{
    const HWND window = window_;
    PAINTSTRUCT painting;
    BeginPaint(window, &painting);
    if (!hasCanvas() || canvasFlags.has(CanvasFlag::Dirty))
        onPaint(painting);
    if (hasCanvas()) {
        BitBlt(painting.hdc, 0, 0, width(), height(), canvasContext_, 0, 0, SRCCOPY);
        canvasFlags.clear(CanvasFlag::Dirty);
    }
    EndPaint(window, &painting);
}

void CIWnd::drawText(float x, float y, const WCHAR* text, CanvasColor color)
{
    const Vec2f device = toDevice({x, y});
    if (!hasCanvas() || !device.isFinite())
        return;
    SetTextColor(canvasContext_, color & 0xFFFFFF);
    TextOutW(canvasContext_, KUtils::saturatingCast<int16_t>(device.x), KUtils::saturatingCast<int16_t>(device.y), text,
             lstrlenW(text));
    GdiFlush(); // The next shape writes to the pixels directly.
}

SIZE CIWnd::measureText(const WCHAR* format, ...)
{
    std::va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    const int length = _vscwprintf(format, arguments);
    CdrArray<WCHAR> text;
    RECT extent = {};
    if (length >= 0 && text.setExactSize(length + 1)) {
        _vsnwprintf(text.data(), text.count(), format, again);
        DrawTextW(canvasContext_, text.data(), length, &extent, DT_CALCRECT | DT_NOCLIP | DT_SINGLELINE);
    }
    va_end(again);
    va_end(arguments);
    return {extent.right, extent.bottom};
}

bool CIWnd::drawFocusFrame(WPARAM region)
{
    const HWND parent = GetParent(window_);
    if (!showsFocus() || GetFocus() != window_ || !parent)
        return false;
    DefWindowProcW(window_, WM_NCPAINT, region, 0);

    RECT frame = {};
    GetWindowRect(window_, &frame);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&frame), 2);
    const HDC context = GetDC(parent);
    DrawFocusRect(context, &frame);
    ReleaseDC(parent, context);
    return true;
}

} // namespace CDRUtils
