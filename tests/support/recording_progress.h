/*
 * Counts the calls it receives, gathers the printed text, and can raise an abort by itself after a
 * set number of polls. Counters are atomic, while the text is guarded by a mutex.
 */
#pragma once

#include "kutils/quiet_progress_callback.h"
#include "kutils/text.h"

#include <atomic>
#include <mutex>
#include <string>

namespace TestSupport {

/// A progress callback that remembers what it was told. Any thread may use it.
class RecordingProgress : public KUtils::QuietProgressCallback {
public:
    void setCurrent(int value) override { current = value; }
    int getCurrent() const override { return current; }
    void setText(const char*) override {}
    // Polls are counted only while abortAtPoll is above 0 and no abort is set. With abortAtPoll =
    // 3, two calls return false and the third and later ones true.
    int isAborted() override { return aborted || (abortAtPoll > 0 && ++polls >= abortAtPoll); }
    void setAbort(int abort) override { aborted = abort != 0; }
    bool wantsMessagePump() const override { return pumpsMessages; }
    void update() override { ++updates; }
    void beginParallel() override { ++parallelBegins; }
    void endParallel() override { ++parallelEnds; }
    void begin() override { ++begins; }
    void end() override { ++ends; }

    void vprint(KUtils::MessageLevel, const char* format, std::va_list arguments) override
    {
        char text[2048];
        KUtils::vsnprintfBounded(text, sizeof text, format, arguments);
        // Formatting is done by now, so the lock covers just the append.
        const std::lock_guard lock(mutex_);
        printed_ += text;
    }

    std::string printed() const
    {
        const std::lock_guard lock(mutex_);
        return printed_;
    }

    // This and abortAtPoll are not atomic: set them before other threads use the object.
    bool pumpsMessages = false;
    int abortAtPoll = 0; ///< Above 0: isAborted() is true from this call of it on.
    std::atomic<bool> aborted;
    std::atomic<int> current, polls, updates, begins, ends, parallelBegins, parallelEnds;

private:
    mutable std::mutex mutex_;
    std::string printed_;
};

} // namespace TestSupport
