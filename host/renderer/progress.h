#pragma once

#include "host/renderer/renderer.h"
#include "kutils/quiet_progress_callback.h"

#include <atomic>
#include <mutex>

namespace Krender {

/// The renderer's one progress callback. It passes on to the monitor of the running render, if there is one.
class RenderProgress final : public KUtils::QuietProgressCallback {
public:
    static RenderProgress& instance();

    void attach(RenderMonitor& monitor);

    /// Also forgets an abort.
    void detach();

    /// Only sets a flag, so a signal handler may call it.
    static void requestAbort() { aborted_ = true; }

    void setCurrent(int current) override;
    int getCurrent() const override { return current_; }
    void setText(const char*) override {}

    int isAborted() override;
    void setAbort(int abort) override;

    bool wantsMessagePump() const override { return false; }
    void update() override {}
    void beginParallel() override {}
    void endParallel() override {}

    void vprint(KUtils::MessageLevel level, const char* format, std::va_list arguments) override;

private:
    static inline std::atomic<bool> aborted_ = false;

    std::mutex monitorLock_;
    RenderMonitor* monitor_ = nullptr;
    std::atomic<int> current_ = 0;
};

} // namespace Krender
