#pragma once

#include "cdrutils/allocation.h"
#include "cdrutils/window/progress_window.h"

/// Shows the progress of a shader's long passes in a window that is made on first use.
/// Off a UI thread and on a network render server there is no window, and nothing happens.
class ShaderProgress {
public:
    CDRUtils::CindraProgressWnd* getProgressWindow();

    /// Answers the window, for passes to report to.
    KUtils::ProgressCallback* begin();
    void setText(const char* text);

    /// True when the user has cancelled.
    bool update(int current, int total);
    void end();

private:
    CDRUtils::HeapPtr<CDRUtils::CindraProgressWnd> window_;
};
