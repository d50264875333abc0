#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

/// The calling thread's top-level window with this title, or null. Other tests run on the same desktop, and walking
/// all of its windows would stop short where one of theirs closes under the walk.
inline HWND findOwnWindow(const std::wstring& title)
{
    struct Search {
        const std::wstring& title;
        HWND found = nullptr;
    } search{title};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM argument) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(argument);
            WCHAR text[256] = {};
            GetWindowTextW(window, text, 256);
            if (search.title != text)
                return TRUE;
            search.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::wstring textOf(HWND window)
{
    WCHAR text[600] = {};
    GetWindowTextW(window, text, 600);
    return text;
}

/// Where a user's keys go in `window`: to the control that has the keyboard focus. On the shared desktop another
/// test's window may take the activation, and the focus with it; the user would then click the window's caption, which
/// makes it active again and gives the focus back to the control that had it.
inline HWND keyTarget(HWND window)
{
    const auto hasFocus = [window] { return GetFocus() && (GetFocus() == window || IsChild(window, GetFocus())); };
    for (int attempt = 0; attempt < 100 && !hasFocus(); ++attempt)
        SetForegroundWindow(window);
    EXPECT_TRUE(hasFocus()) << "the window never had the focus";
    return hasFocus() ? GetFocus() : window;
}

/// A key pressed and released, as the keyboard delivers it.
inline void pressKey(HWND window, WPARAM key)
{
    const HWND target = keyTarget(window);
    PostMessageW(target, WM_KEYDOWN, key, 1);
    PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

/// Characters typed, as the message loop delivers them once it has translated their keys.
inline void type(HWND window, const std::wstring& text)
{
    for (const WCHAR character : text)
        PostMessageW(keyTarget(window), WM_CHAR, character, 1);
}

/// What a button sends when it is pressed. A simulated click would need the focus, which other tests may take.
inline void press(HWND window, int id)
{
    EXPECT_NE(GetDlgItem(window, id), nullptr) << "no button " << id;
    PostMessageW(window, WM_COMMAND, id, 0);
}

/// Stands in for the application's main window.
struct MainWindow {
    ~MainWindow() { DestroyWindow(handle); }

    HWND handle = CreateWindowW(L"STATIC", L"Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 800, 500, nullptr,
                                nullptr, nullptr, nullptr);
};

/// Acts once on a modal window, from within its message loop, when it has appeared.
class FakeUser {
public:
    FakeUser(std::wstring title, std::function<void(HWND)> action) : title_(title), action_(action) { current_ = this; }
    ~FakeUser()
    {
        KillTimer(nullptr, timer_);
        EXPECT_FALSE(action_) << "the window never appeared";
    }

private:
    static void CALLBACK look(HWND, UINT, UINT_PTR, DWORD)
    {
        const HWND window = findOwnWindow(current_->title_);
        if (current_->action_ && IsWindowVisible(window))
            std::exchange(current_->action_, nullptr)(window);
    }

    static inline FakeUser* current_ = nullptr;
    std::wstring title_;
    std::function<void(HWND)> action_;
    UINT_PTR timer_ = SetTimer(nullptr, 0, 10, look);
};
