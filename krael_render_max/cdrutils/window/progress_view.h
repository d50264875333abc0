#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

namespace CDRUtils {

/// The visible half of CindraProgressWnd: a window on Windows, a line on the terminal elsewhere. Texts are UTF-8.
class ProgressView {
public:
    /// The view sets `cancelled` when the user asks to stop. Null when no view can be made.
    static std::unique_ptr<ProgressView> create(HWND parent, std::atomic<bool>& cancelled);

    virtual ~ProgressView() = default;

    /// The parent is disabled from `show` to `hide`.
    virtual void show() = 0;
    virtual void hide() = 0;

    virtual void setText(const char* text) = 0;
    /// `fraction` runs from 0 to 1.
    virtual void setProgress(const char* times, float fraction) = 0;

    /// Handles the thread's waiting messages, until none is left or the operation is cancelled.
    virtual void pumpMessages() {}
};

} // namespace CDRUtils
