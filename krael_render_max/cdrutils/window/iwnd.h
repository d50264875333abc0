#pragma once

#include "cdrutils/window/canvas.h"

#include <windows.h>

#include <optional>

namespace CDRUtils {

enum class MouseButton : uint32_t {
    Left = 0x1,
    Middle = 0x2,
    Right = 0x4,
};

/// A window as an object: one shared procedure turns its messages into calls of the handlers below. Unless
/// `wantsCanvas` says no, the object is also a canvas of the client area's size, which is shown when the window paints.
///
/// An object passed as the window's creation parameter stays its creator's. Otherwise the factory of the window class
/// makes one, which is deleted with the window. Windows only, and only on the thread that owns the windows.
class CIWnd : public Canvas {
public:
    /// Returns null when memory ran out.
    using Factory = CIWnd* (*)();

    /// What the lParam of a WM_NOTIFY from `notifyParent` points to.
    struct Notification {
        NMHDR header;
        int64_t value; ///< The parent may answer by changing it.
    };

    CIWnd() = default;
    CIWnd(const CIWnd&) = delete;
    CIWnd& operator=(const CIWnd&) = delete;
    virtual ~CIWnd();

    /// The library that this code is linked into. Each has its own window list, so each registers its own classes.
    static HINSTANCE moduleInstance();
    /// Registers a window class (of at most 63 characters) for `WndProc`, unless it is already known.
    static void registerClass(HINSTANCE instance, const WCHAR* name, Factory factory, HBRUSH background);
    static Factory findClass(const WCHAR* name);
    static CIWnd* createInstance();
    static CIWnd* fromHandle(HWND window);
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    /// A modal box that edits one line of text, in a buffer of `capacity` characters. False, and `text` unchanged,
    /// unless OK was pressed.
    static bool Input(const WCHAR* title, WCHAR* text, int capacity, HWND parent);

    /// Whether min <= point < max on both axes, for corners in either order.
    static bool rectContains(POINT corner, POINT oppositeCorner, POINT point);

    /// Makes this object's window, centred on `parent` or the desktop. The size is that of the client area, or with
    /// style 0 the outer size. False when the object already has a window, or creation failed.
    bool create(int width, int height, const WCHAR* title, HWND parent, DWORD style, DWORD exStyle, HBRUSH background);

    /// Null until the window exists, and after it is destroyed.
    HWND handle() const { return window_; }
    SIZE clientSize() const;
    bool isButtonDown(MouseButton button) const { return buttons_.has(button); }

    /// Sends WM_NOTIFY to the parent, and returns the value as the parent left it.
    int64_t notifyParent(int code, int64_t value);
    /// The commands go to `owner`, or to this window. The menu stays the caller's.
    void showMenu(POINT point, HMENU menu, HWND owner = nullptr);
    POINT getCursorClientPos() const;
    void addWindowStyle(bool extended, DWORD bits);

    /// Marks the canvas dirty and asks for the window to be painted.
    void invalidate();
    void resizeCanvas(int width, int height);
    void releaseCanvas();
    /// For the canvas's text. The font stays the caller's, and must outlive the canvas.
    void setFont(HFONT font) { SelectObject(canvasContext_, font); }
    /// The position is the text's upper left corner.
    void drawText(float x, float y, const WCHAR* text, CanvasColor color);
    /// The size in pixels of printf-formatted text.
    SIZE measureText(const WCHAR* format, ...);

protected:
    // Mouse points are in client pixels, with y flipped on a `CanvasFlag::YUp` canvas. `keys` holds MK_ bits.
    virtual bool wantsCanvas() { return true; }
    virtual void onNcCreate(const CREATESTRUCTW&) {}
    virtual void onCreate(const CREATESTRUCTW&) {}
    virtual void onDestroy() {}
    /// With a canvas, called only while that is dirty.
    virtual void onPaint(const PAINTSTRUCT&) {}
    /// The background brush of a static control; null for the default colours.
    virtual HBRUSH onCtlColor(HWND /*control*/, HDC) { return nullptr; }
    virtual bool onEraseBkgnd() { return false; }
    virtual void onMouseMove(POINT, WPARAM /*keys*/) {}
    virtual void onLButtonDown(POINT, WPARAM /*keys*/) {}
    virtual void onMButtonDown(POINT, WPARAM /*keys*/) {}
    virtual void onRButtonDown(POINT, WPARAM /*keys*/) {}
    virtual void onLButtonUp(POINT, WPARAM /*keys*/) {}
    virtual void onMButtonUp(POINT, WPARAM /*keys*/) {}
    virtual void onRButtonUp(POINT, WPARAM /*keys*/) {}
    virtual void onLButtonDblClk(POINT, WPARAM /*keys*/) {}
    virtual void onMouseWheel(POINT, WPARAM /*keys*/, int /*delta*/) {}
    virtual void onSize(int /*width*/, int /*height*/, WPARAM /*kind*/) {}
    virtual void onCommand(int /*id*/) {}
    virtual bool onSetCursor(HWND, int /*hitCode*/, UINT /*mouseMessage*/) { return false; }
    virtual void onKeyDown(WPARAM /*key*/, LPARAM /*flags*/) {}
    virtual void onKeyUp(WPARAM /*key*/, LPARAM /*flags*/) {}
    virtual void onChar(WPARAM /*character*/, LPARAM /*flags*/) {}
    virtual void onTimer(UINT_PTR /*id*/) {}
    /// Whether a focus rectangle is drawn around the window.
    virtual bool showsFocus() { return true; }
    /// Sees every message first, and may change it. True consumes it.
    virtual bool preTranslate(UINT& /*message*/, WPARAM&, LPARAM&) { return false; }

    /// Makes a visible control inside this window.
    HWND addChild(const WCHAR* className, const WCHAR* text, int id, POINT position, SIZE size, DWORD style = 0,
                  DWORD exStyle = 0);

    /// For a derived destructor whose members must outlive the window.
    void destroyWindow();

private:
    static bool bind(HWND window, const CREATESTRUCTW& creation);
    void unbind();
    /// The message's result, or nothing to leave it to the default procedure.
    std::optional<LRESULT> dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    std::optional<LRESULT> dispatchInput(UINT message, WPARAM wParam, LPARAM lParam);
    bool dispatchMouse(UINT message, WPARAM keys, LPARAM lParam);
    POINT fromScreen(POINT point) const;
    void paint();
    bool drawFocusFrame(WPARAM region);

    HWND window_ = nullptr;
    bool ownedByWindow_ = false;
    KUtils::Flags<MouseButton> buttons_;
    HDC canvasContext_ = nullptr;
    HBITMAP canvasBitmap_ = nullptr;
};

} // namespace CDRUtils
