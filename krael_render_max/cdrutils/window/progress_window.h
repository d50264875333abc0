#pragma once

#include "kutils/quiet_progress_callback.h"

#include <windows.h>

#include <array>
#include <memory>

namespace CDRUtils {

class ProgressView;

/// Shows the progress of long operations, one after the other, with their elapsed and estimated time and a Cancel
/// button. Between `begin` and `end` the parent is disabled, and `update` keeps its messages flowing.
///
/// `begin`, `setText`, `update` and `end` belong to the UI thread that made the object; the rest to any thread.
class CindraProgressWnd final : public KUtils::QuietProgressCallback {
public:
    /// Hidden until `begin`. If the window cannot be made, the object works without showing anything.
    explicit CindraProgressWnd(HWND parent);
    ~CindraProgressWnd() override;

    void begin() override;
    /// Redraws at most ten times a second.
    void update() override;
    void end() override;

    bool resetTotal() override { return false; }
    int setTotal(int total) override { return total_.exchange(total); }
    int getTotal() const override { return total_; }
    void setCurrent(int current) override { current_ = current; }
    int getCurrent() const override { return current_; }
    void setText(const char* text) override;

    /// Stays true until the next `begin`.
    int isAborted() override { return aborted_ ? 1 : 0; }
    void setAbort(int abort) override;

    bool wantsMessagePump() const override { return true; }
    void beginParallel() override {}
    void endParallel() override {}
    /// The window has no place for messages.
    void vprint(KUtils::MessageLevel, const char*, std::va_list) override {}

    /// Zero-terminated text such as "01:02:03.4".
    static std::array<char, 32> formatDuration(float milliseconds);

private:
    void refresh(DWORD now, int total);

    std::atomic<int> current_ = 0;
    std::atomic<int> total_ = 0;
    std::atomic<bool> aborted_ = false;
    DWORD startTick_ = 0;
    DWORD lastUpdateTick_ = 0;
    std::unique_ptr<ProgressView> view_;
};

} // namespace CDRUtils
