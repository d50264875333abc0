#pragma once

#include "tests/cdrutils/window/fake_user_win.h"
#include "thinking_particles/curves/multi_point.h"

#include <optional>
#include <string>

/// Works a curve editor through window messages alone. Places are view coordinates: 0 to 1, y up.
struct EditorDriver {
    using Place = CDRUtils::Vec2f;
    using Command = CDRUtils::PointCommand;

    HWND window = nullptr;

    RECT client() const
    {
        RECT area;
        GetClientRect(window, &area);
        return area;
    }

    POINT pixel(Place place) const
    {
        return {int(place.x * client().right), client().bottom - 1 - int(place.y * client().bottom)};
    }

    void mouse(UINT message, Place place, WPARAM keys = 0) const
    {
        SendMessageW(window, message, keys, MAKELPARAM(pixel(place).x, pixel(place).y));
    }

    void drag(Place from, Place to, WPARAM keys = 0) const
    {
        mouse(WM_LBUTTONDOWN, from, keys | MK_LBUTTON);
        mouse(WM_MOUSEMOVE, to, keys | MK_LBUTTON);
        mouse(WM_LBUTTONUP, to, keys);
    }

    void click(Place place, WPARAM keys = 0) const { drag(place, place, keys); }

    void wheel(Place place, int notches, WPARAM keys = 0) const
    {
        POINT onScreen = pixel(place);
        ClientToScreen(window, &onScreen);
        SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(keys, notches * WHEEL_DELTA),
                     MAKELPARAM(onScreen.x, onScreen.y));
    }

    /// Right-clicks, and answers for "Delete Selected", "Edit Mark..." and "Smooth" whether the menu that opens greys
    /// the item (or lacks it), 'x', or offers it, '-'. The menu is closed again.
    std::string grayedMenuItems(Place place) const
    {
        static std::string grayed;
        grayed.clear();
        const HHOOK hook = SetWindowsHookExW(
            WH_CALLWNDPROC,
            [](int, WPARAM, LPARAM lParam) -> LRESULT {
                if (const auto* call = reinterpret_cast<CWPSTRUCT*>(lParam); call->message == WM_INITMENUPOPUP) {
                    for (const Command id : {Command::DeleteSelected, Command::EditMark, Command::ToggleSmooth})
                        grayed += GetMenuState(HMENU(call->wParam), UINT(id), MF_BYCOMMAND) & MF_GRAYED ? 'x' : '-';
                    PostMessageW(call->hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
                }
                return 0;
            },
            nullptr, GetCurrentThreadId());
        mouse(WM_RBUTTONDOWN, place);
        UnhookWindowsHookEx(hook);
        return grayed;
    }

    void command(Command id) const { SendMessageW(window, WM_COMMAND, WPARAM(id), 0); }
    void pressDelete() const { SendMessageW(window, WM_KEYDOWN, VK_DELETE, 0); }

    /// Runs a command that asks for a text or a file name in a box of that title, and answers it.
    /// With `expectedError`, an error box with that message must follow.
    void answer(Command id, const std::wstring& title, const std::wstring& text,
                const WCHAR* expectedError = nullptr) const
    {
        constexpr int kTextBox = 254, kFileNameBox = 0x480, kFileNameList = 0x47c, kMessageText = 4282;
        std::optional<FakeUser> reader;
        const FakeUser typist(title, [&](HWND box) {
            for (const int control : {kTextBox, kFileNameBox, kFileNameList})
                SetDlgItemTextW(box, control, text.c_str());
            press(box, IDOK);
            if (expectedError)
                reader.emplace(L"Cindra FX Error", [&](HWND error) {
                    EXPECT_EQ(textOf(GetDlgItem(error, kMessageText)), expectedError);
                    press(error, IDOK);
                });
        });
        command(id);
    }
};

/// Delivers what is waiting, except what the display's own mouse sends.
inline void pumpMessages()
{
    for (MSG message; PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
        if (message.message < WM_MOUSEFIRST || message.message > WM_MOUSELAST)
            DispatchMessageW(&message);
    }
}
