// The life of a CIWnd's window, and the road of its messages.

#include "cdrutils/window/iwnd.h"
#include "cdrutils/window/window_tables.h"

#include <windowsx.h>

#include <algorithm>
#include <new>

namespace CDRUtils {

namespace {

constexpr const WCHAR* kPlainClassName = TEXT("CIWndInstantable");
constexpr WPARAM kWholeFrame = 1;

constinit WindowList WLIST;
constinit WindowClassRegistry classRegistry;

std::optional<LRESULT> answerIf(bool handled, LRESULT result)
{
    return handled ? std::optional(result) : std::nullopt;
}

} // namespace

CIWnd::~CIWnd()
{
    destroyWindow();
    releaseCanvas();
}

void CIWnd::destroyWindow()
{
    ownedByWindow_ = false; // Or WM_DESTROY would delete the object a second time.
    if (window_)
        DestroyWindow(window_);
    // The window may have been on its way out already, or belong to another thread.
    WLIST.remove(*this);
    window_ = nullptr;
}

HINSTANCE CIWnd::moduleInstance()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const WCHAR*>(&WLIST), &module);
    return module;
}

void CIWnd::registerClass(HINSTANCE instance, const WCHAR* name, Factory factory, HBRUSH background)
{
    classRegistry.add(instance, name, factory, background);
}

CIWnd::Factory CIWnd::findClass(const WCHAR* name)
{
    const auto* const entry = classRegistry.find(name);
    return entry ? entry->factory : nullptr;
}

CIWnd* CIWnd::createInstance()
{
    return new (std::nothrow) CIWnd;
}

CIWnd* CIWnd::fromHandle(HWND window)
{
    return WLIST.find(window);
}

bool CIWnd::create(int width, int height, const WCHAR* title, HWND parent, DWORD style, DWORD exStyle,
                   HBRUSH background)
{
    if (window_)
        return false;
    registerClass(moduleInstance(), kPlainClassName, createInstance, background);

    const HWND backdrop = parent ? parent : GetDesktopWindow();
    RECT area = {};
    GetClientRect(backdrop, &area);
    POINT corner = {area.right / 2 - width / 2, area.bottom / 2 - height / 2};
    ClientToScreen(backdrop, &corner);
    RECT frame = {corner.x, corner.y, corner.x + width, corner.y + height};
    if (style)
        AdjustWindowRectEx(&frame, style, FALSE, exStyle);

    return CreateWindowExW(exStyle, kPlainClassName, title, style, frame.left, frame.top, frame.right - frame.left,
                           frame.bottom - frame.top, parent, nullptr, moduleInstance(), this) != nullptr;
}

HWND CIWnd::addChild(const WCHAR* className, const WCHAR* text, int id, POINT position, SIZE size, DWORD style,
                     DWORD exStyle)
{
    return CreateWindowExW(exStyle, className, text, WS_CHILD | WS_VISIBLE | style, position.x, position.y, size.cx,
                           size.cy, window_, reinterpret_cast<HMENU>(INT_PTR(id)), moduleInstance(), nullptr);
}

LRESULT CALLBACK CIWnd::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        if (!bind(window, *reinterpret_cast<const CREATESTRUCTW*>(lParam)))
            return FALSE;
    } else if (CIWnd* const object = fromHandle(window)) {
        if (object->preTranslate(message, wParam, lParam))
            return 0;
        if (const std::optional<LRESULT> result = object->dispatch(message, wParam, lParam))
            return *result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool CIWnd::bind(HWND window, const CREATESTRUCTW& creation)
{
    auto* object = static_cast<CIWnd*>(creation.lpCreateParams);
    const bool supplied = object != nullptr;
    if (!supplied) {
        WCHAR className[WindowClassRegistry::kNameCapacity] = {};
        GetClassNameW(window, className, WindowClassRegistry::kNameCapacity);
        const Factory factory = findClass(className);
        object = factory ? factory() : nullptr;
        if (!object)
            return false;
    }

    object->ownedByWindow_ = !supplied;
    object->window_ = window;
    if (!WLIST.insert(*object)) {
        object->unbind();
        return false;
    }
    object->onNcCreate(creation);
    return true;
}

void CIWnd::unbind()
{
    WLIST.remove(*this);
    onDestroy();
    window_ = nullptr;
    if (ownedByWindow_)
        delete this;
}

std::optional<LRESULT> CIWnd::dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if (wantsCanvas())
            resizeCanvas(clientSize().cx, clientSize().cy);
        onCreate(*reinterpret_cast<const CREATESTRUCTW*>(lParam));
        break;
    case WM_DESTROY:
    case WM_NCDESTROY: // The only notice when creation fails half-way.
        unbind();
        break;
    case WM_SIZE:
        if (hasCanvas())
            resizeCanvas(LOWORD(lParam), HIWORD(lParam));
        onSize(LOWORD(lParam), HIWORD(lParam), wParam);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (showsFocus())
            SendMessageW(window_, WM_NCPAINT, kWholeFrame, 0);
        break;
    case WM_NCPAINT:
        return answerIf(drawFocusFrame(wParam), 0);
    case WM_PAINT:
        paint();
        return 0;
    case WM_ERASEBKGND:
        return answerIf(hasCanvas() || onEraseBkgnd(), TRUE);
    case WM_CTLCOLORSTATIC: {
        const HBRUSH brush = onCtlColor(HWND(lParam), HDC(wParam));
        return answerIf(brush != nullptr, LRESULT(brush));
    }
    case WM_SETCURSOR:
        return answerIf(onSetCursor(HWND(wParam), int16_t(LOWORD(lParam)), HIWORD(lParam)), TRUE);
    default:
        return dispatchInput(message, wParam, lParam);
    }
    return std::nullopt;
}

std::optional<LRESULT> CIWnd::dispatchInput(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        onCommand(LOWORD(wParam));
        break;
    case WM_KEYDOWN:
        onKeyDown(wParam, lParam);
        break;
    case WM_KEYUP:
        onKeyUp(wParam, lParam);
        break;
    case WM_CHAR:
        onChar(wParam, lParam);
        break;
    case WM_TIMER:
        onTimer(wParam);
        break;
    case WM_MOUSEWHEEL:
        onMouseWheel(fromScreen({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}), GET_KEYSTATE_WPARAM(wParam),
                     GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    default:
        return answerIf(dispatchMouse(message, wParam, lParam), 0);
    }
    return std::nullopt;
}

bool CIWnd::dispatchMouse(UINT message, WPARAM keys, LPARAM lParam)
{
    struct ButtonEvent {
        UINT message;
        MouseButton button;
        bool pressed;
        void (CIWnd::*handler)(POINT, WPARAM);
    };
    static constexpr ButtonEvent kButtonEvents[] = {
        {WM_LBUTTONDOWN, MouseButton::Left, true, &CIWnd::onLButtonDown},
        {WM_MBUTTONDOWN, MouseButton::Middle, true, &CIWnd::onMButtonDown},
        {WM_RBUTTONDOWN, MouseButton::Right, true, &CIWnd::onRButtonDown},
        {WM_LBUTTONUP, MouseButton::Left, false, &CIWnd::onLButtonUp},
        {WM_MBUTTONUP, MouseButton::Middle, false, &CIWnd::onMButtonUp},
        {WM_RBUTTONUP, MouseButton::Right, false, &CIWnd::onRButtonUp},
        {WM_LBUTTONDBLCLK, MouseButton::Left, false, &CIWnd::onLButtonDblClk},
    };

    const POINT point = {GET_X_LPARAM(lParam), flipY(GET_Y_LPARAM(lParam))};
    if (message == WM_MOUSEMOVE) {
        // A button may have been released outside the window.
        KUtils::Flags<MouseButton> held;
        held.set(MouseButton::Left, keys & MK_LBUTTON);
        held.set(MouseButton::Middle, keys & MK_MBUTTON);
        held.set(MouseButton::Right, keys & MK_RBUTTON);
        buttons_ = buttons_ & held;
        onMouseMove(point, keys);
        return true;
    }

    const auto event = std::ranges::find(kButtonEvents, message, &ButtonEvent::message);
    if (event == std::end(kButtonEvents))
        return false;
    if (event->pressed)
        SetFocus(window_);
    buttons_.set(event->button, event->pressed);
    (this->*event->handler)(point, keys);
    return true;
}

SIZE CIWnd::clientSize() const
{
    RECT client = {};
    GetClientRect(window_, &client);
    return {client.right, client.bottom};
}

POINT CIWnd::fromScreen(POINT point) const
{
    ScreenToClient(window_, &point);
    return {point.x, flipY(point.y)};
}

POINT CIWnd::getCursorClientPos() const
{
    POINT cursor = {};
    GetCursorPos(&cursor);
    return fromScreen(cursor);
}

bool CIWnd::rectContains(POINT corner, POINT oppositeCorner, POINT point)
{
    const auto within = [](LONG a, LONG b, LONG value) { return std::min(a, b) <= value && value < std::max(a, b); };
    return within(corner.x, oppositeCorner.x, point.x) && within(corner.y, oppositeCorner.y, point.y);
}

int64_t CIWnd::notifyParent(int code, int64_t value)
{
    const UINT_PTR id = GetDlgCtrlID(window_);
    Notification notification = {{window_, id, UINT(code)}, value};
    SendMessageW(GetParent(window_), WM_NOTIFY, id, LPARAM(&notification));
    return notification.value;
}

void CIWnd::showMenu(POINT point, HMENU menu, HWND owner)
{
    point.y = flipY(point.y);
    ClientToScreen(window_, &point);
    TrackPopupMenu(menu, TPM_LEFTALIGN, point.x, point.y, 0, owner ? owner : window_, nullptr);
}

void CIWnd::addWindowStyle(bool extended, DWORD bits)
{
    const int index = extended ? GWL_EXSTYLE : GWL_STYLE;
    SetWindowLongW(window_, index, GetWindowLongW(window_, index) | LONG(bits));
}

} // namespace CDRUtils
