/*
 * Drives real windows through messages and checks the objects bound to them. Control records what
 * its handlers receive, and MainWindow supplies the parent that its child windows live and die
 * with. Painting is checked through the canvas and the screen, the modal box through a FakeUser
 * that acts from within the box's own message loop. The last test covers reading and writing the
 * registry.
 */
#include "cdrutils/window/iwnd.h"
#include "cdrutils/window/registry.h"
#include "tests/cdrutils/window/fake_user_win.h"

#include <algorithm>
#include <optional>

using namespace CDRUtils;

namespace {

struct Control : CIWnd {
    // Counts living objects, so that tests can tell whether a window's end also deleted its
    // object.
    Control() { ++alive; }
    ~Control() override { --alive; }

    /// Made by its class's factory, as a control of a dialog is.
    static Control* open(HWND parent, const WCHAR* className = L"TestControl")
    {
        registerClass(
            moduleInstance(), L"TestControl", [] { return static_cast<CIWnd*>(new Control); }, nullptr);
        // The object comes from the factory during window creation and is looked up by handle
        // afterwards. If creation fails, the lookup gets a null handle and the result is null. 42
        // is the child's id, which the notification test relies on.
        return static_cast<Control*>(fromHandle(CreateWindowW(className, L"", WS_CHILD | WS_VISIBLE, 10, 10, 120, 80,
                                                              parent, HMENU(42), moduleInstance(), nullptr)));
    }

    void onPaint(const PAINTSTRUCT&) override
    {
        ++paints;
        fillRect(0.0f, 0.0f, float(width()), float(height()), RGB(200, 100, 0));
    }

    void onLButtonDown(POINT point, WPARAM) override { clicked = point; }
    // Returning true consumes the message, so the base class does not act on it.
    bool preTranslate(UINT& message, WPARAM&, LPARAM&) override { return message == WM_RBUTTONDOWN; }

    static inline int alive = 0;
    int paints = 0;
    POINT clicked = {};
};

class Window : public testing::Test {
protected:
    MainWindow main;
};

TEST_F(Window, FactoryMadeObjectAndItsWindowEndTogether)
{
    Control* const controls[] = {Control::open(main.handle), Control::open(main.handle), Control::open(main.handle)};
    // Kept now, because after the next two steps these objects no longer exist to be asked.
    const HWND first = controls[0]->handle(), second = controls[1]->handle();
    // The link works from both ends: destroying the window deletes the first object, and deleting
    // the second object destroys its window. Only the third is left alive.
    DestroyWindow(first);
    delete controls[1];
    EXPECT_EQ(Control::alive, 1);
    EXPECT_FALSE(IsWindow(second));
    EXPECT_EQ(CIWnd::fromHandle(first), nullptr);
    EXPECT_EQ(CIWnd::fromHandle(controls[2]->handle()), controls[2]);

    // A factory that yields null must make the creation of the window fail.
    CIWnd::registerClass(
        CIWnd::moduleInstance(), L"NoMemory", [] { return static_cast<CIWnd*>(nullptr); }, nullptr);
    EXPECT_EQ(Control::open(main.handle, L"NoMemory"), nullptr);
}

TEST_F(Window, SuppliedObjectOutlivesItsWindow)
{
    Control control;
    ASSERT_TRUE(control.create(200, 100, L"Mine", main.handle, WS_CAPTION, 0, nullptr));
    // The object already has a window, so a second one is refused.
    EXPECT_FALSE(control.create(200, 100, L"Mine", main.handle, WS_CAPTION, 0, nullptr));
    // The size asked for is that of the canvas; the caption comes on top of it.
    EXPECT_EQ(std::pair(control.width(), control.height()), std::pair(200, 100));
    DestroyWindow(control.handle());
    EXPECT_EQ(control.handle(), nullptr);
    // This object lives on the stack, so the end of its window must detach it and not delete it.
    EXPECT_EQ(Control::alive, 1);
}

TEST_F(Window, PaintsOnlyADirtyCanvasWhichFollowsTheSize)
{
    Control& control = *Control::open(main.handle);
    // Two forced redraws but one onPaint(): the second is served from the pixels already drawn.
    for (int i = 0; i < 2; ++i)
        RedrawWindow(control.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(control.paints, 1);
    const HDC screen = GetDC(control.handle());
    EXPECT_EQ(GetPixel(screen, 50, 50), RGB(200, 100, 0));
    ReleaseDC(control.handle(), screen);

    MoveWindow(control.handle(), 0, 0, 60, 40, FALSE);
    // The new size makes the canvas dirty again, so this redraw has to call onPaint() and refit
    // the pixels.
    RedrawWindow(control.handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(control.paints, 2);
    EXPECT_EQ(control.pixels().size(), 60u * 40u);

    control.drawText(2.0f, 2.0f, L"HHH", RGB(0, 0, 255));
    // The background has no blue in it, so a strong blue can come only from the text.
    EXPECT_TRUE(std::ranges::any_of(control.pixels(), [](CanvasColor pixel) { return GetBValue(pixel) > 200; }));
    EXPECT_EQ(control.measureText(L"%d", 8888).cx, 2 * control.measureText(L"88").cx);
}

TEST_F(Window, MouseMessagesTrackButtonsInCanvasCoordinates)
{
    Control& control = *Control::open(main.handle);
    control.canvasFlags.set(CanvasFlag::YUp);
    SendMessageW(control.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-5, 0));
    SendMessageW(control.handle(), WM_RBUTTONDOWN, MK_RBUTTON, 0);
    // The canvas is 80 high and counts upwards, so row 0 becomes 79. The column stays negative, as
    // happens when the mouse is dragged out of the window.
    EXPECT_EQ(std::pair(control.clicked.x, control.clicked.y), std::pair(-5L, 79L));
    EXPECT_TRUE(control.isButtonDown(MouseButton::Left));
    EXPECT_FALSE(control.isButtonDown(MouseButton::Right)) << "consumed by preTranslate";
    // The message carries no MK_LBUTTON, so the button counts as released although no button-up
    // message arrived.
    SendMessageW(control.handle(), WM_MOUSEMOVE, 0, 0);
    EXPECT_FALSE(control.isButtonDown(MouseButton::Left));
}

TEST_F(Window, ParentAnswersANotificationThroughItsValue)
{
    struct Parent : CIWnd {
        bool preTranslate(UINT& message, WPARAM& id, LPARAM& record) override
        {
            if (message == WM_NOTIFY) {
                auto& notification = *reinterpret_cast<Notification*>(record);
                // The parent answers by changing the record in place: 1000 and 100 from the call
                // plus the control's id 42 make 1142.
                notification.value += id + notification.header.code;
            }
            return false;
        }
    } parent;
    ASSERT_TRUE(parent.create(200, 100, L"Parent", nullptr, 0, 0, nullptr));
    EXPECT_EQ(Control::open(parent.handle())->notifyParent(100, 1000), 1142);
}

TEST_F(Window, InputIsModalAndTypingReplacesTheTextWhichOnlyEnterKeeps)
{
    const HWND editor = Control::open(main.handle)->handle();
    struct Case {
        UINT message;
        WPARAM key;
        const WCHAR* typed;
        const WCHAR* answer;
        bool elsewhereFirst = false; ///< The user goes to another window, and comes back to type.
    };
    // Escape and closing keep the old text. The buffer of four holds three characters and the
    // terminator, so "12345" is cut to "123".
    const Case cases[] = {{WM_KEYDOWN, VK_ESCAPE, L"7", L"9"},
                          {WM_CLOSE, 0, L"7", L"9"},
                          {WM_KEYDOWN, VK_RETURN, L"7", L"7"},
                          {WM_KEYDOWN, VK_RETURN, L"12345", L"123", true}};
    for (const auto& [message, key, typed, answer, elsewhereFirst] : cases) {
        // Set up before Input(), which does not return until the box is closed; a timer then calls
        // this from the box's message loop.
        const FakeUser user(L"Mark size", [&](HWND box) {
            // The box was given a child control, yet it is the main window above it that has to be
            // disabled.
            EXPECT_FALSE(IsWindowEnabled(main.handle));
            EXPECT_EQ(textOf(FindWindowExW(box, nullptr, L"EDIT", nullptr)), L"9");
            std::optional<MainWindow> elsewhere;
            // Lives until the lambda returns. type() brings the box back to the front, and the
            // typed text must still replace the old.
            if (elsewhereFirst)
                elsewhere.emplace();
            // These messages are posted, so the box handles them after the lambda has returned.
            type(box, typed);
            if (message == WM_CLOSE)
                PostMessageW(box, message, 0, 0);
            else
                pressKey(box, key);
        });
        WCHAR text[4] = L"9";
        EXPECT_EQ(CIWnd::Input(L"Mark size", text, 4, editor), key == VK_RETURN);
        EXPECT_STREQ(text, answer);
        EXPECT_TRUE(IsWindowEnabled(main.handle));
    }
}

TEST(Registry, ValueIsReadBackOrFallsBack)
{
    constexpr const char* kKey = "software\\CindraRegistryTest";
    writeRegistryDword(kKey, "size", 17);
    EXPECT_EQ(readRegistryDword(kKey, "size", 9), 17u);
    // Removes the test's key, which both cleans up and forces the fallback; 9 differs from the
    // stored 17, so the two cannot be confused.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
    EXPECT_EQ(readRegistryDword(kKey, "size", 9), 9u);
}

} // namespace
