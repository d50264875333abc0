#pragma once

#include "cdrutils/allocation.h"
#include "cdrutils/window/progress_window.h"

/// Shows the progress of a shader's long passes in a window that is made on first use.
/// Off a UI thread and on a network render server there is no window and so no Cancel button. The passes then stop
/// when the render is aborted.
class ShaderProgress {
public:
    CDRUtils::CindraProgressWnd* getProgressWindow();

    /// For passes to report to: the window, or what stands in for it.
    KUtils::ProgressCallback* getCallback();

    /// Answers `getCallback()`.
    KUtils::ProgressCallback* begin();
    void setText(const char* text);

    /// True when the user has cancelled.
    bool update(int current, int total);
    void end();

private:
    /// Shows nothing. The renderer's own callback would not do: each pass clears the abort of the one that it is given.
    class Unattended final : public KUtils::QuietProgressCallback {
    public:
        int isAborted() override;

        void setCurrent(int) override {}
        int getCurrent() const override { return 0; }
        void setText(const char*) override {}
        bool wantsMessagePump() const override { return false; }
        void update() override {}
        void beginParallel() override {}
        void endParallel() override {}
        void vprint(KUtils::MessageLevel, const char*, std::va_list) override {}
    };

    Unattended unattended_;
    CDRUtils::HeapPtr<CDRUtils::CindraProgressWnd> window_;
};
