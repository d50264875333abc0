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
    // The only field: the shaders' data blocks, which the main plug-in reads, hold the window's pointer here.
    CDRUtils::HeapPtr<CDRUtils::CindraProgressWnd> window_;
};
