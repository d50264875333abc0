/*
 * Passes progress, messages and abort requests between the render threads and the monitor attached
 * for the current render; with none attached, reports are dropped.
 */
#include "host/renderer/progress.h"

#include <cstdio>
#include <cstring>

namespace Krender {

RenderProgress& RenderProgress::instance()
{
    static RenderProgress progress;
    return progress;
}

void RenderProgress::attach(RenderMonitor& monitor)
{
    const std::lock_guard lock(monitorLock_);
    monitor_ = &monitor;
}

void RenderProgress::detach()
{
    const std::lock_guard lock(monitorLock_);
    monitor_ = nullptr;
    aborted_ = false;
}

void RenderProgress::setCurrent(int current)
{
    const std::lock_guard lock(monitorLock_);
    current_ = current;
    // A total of zero, as before setTotal, would divide by zero.
    if (monitor_ && getTotal() > 0)
        monitor_->progress(float(current) / float(getTotal()));
}

// The monitor's wish is remembered: the answer stays 1 until detach or setAbort(0).
int RenderProgress::isAborted()
{
    // Without the lock: the monitor changes only between renders.
    if (monitor_ && monitor_->wantsAbort())
        aborted_ = true;
    return aborted_ ? 1 : 0;
}

void RenderProgress::setAbort(int abort)
{
    aborted_ = abort != 0;
    ProgressCallback::setAbort(abort);
}

void RenderProgress::vprint(KUtils::MessageLevel level, const char* format, std::va_list arguments)
{
    char text[2048] = "";
    // Longer messages are cut to 2047 characters and the terminator.
    std::vsnprintf(text, sizeof text, format, arguments);
    // Strips trailing line breaks only; those inside the text stay.
    for (size_t length = std::strlen(text); length > 0 && text[length - 1] == '\n'; --length)
        text[length - 1] = '\0';

    const std::lock_guard lock(monitorLock_);
    if (monitor_)
        monitor_->message(level, text);
}

} // namespace Krender
