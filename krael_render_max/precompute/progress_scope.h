#pragma once

#include "kutils/progress_callback.h"
#include "volume/volume_shader.h"

/// Shows the progress of a pass, and ends it however the pass is left: the host's main window is disabled until then.
class ProgressScope {
public:
    /// A `quiet` progress is never begun; it only passes on its texts and updates.
    ProgressScope(VolumeShader& volume, const char* text, bool quiet = false) : volume_(volume), quiet_(quiet)
    {
        beginStage(text);
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    ~ProgressScope() { volume_.endProgress(); }

    /// Starts over under a new text. That forgets an abort, so ask first.
    void beginStage(const char* text)
    {
        volume_.setProgressText(text);
        if (!quiet_)
            callback_ = volume_.beginProgress();
    }

    /// Null when the host shows no progress.
    KUtils::ProgressCallback* callback() const { return callback_; }

    void setTotal(int64_t total) const
    {
        if (callback_)
            callback_->setTotal(int(std::min<int64_t>(total, INT32_MAX)));
    }

    bool isAborted() const { return callback_ && callback_->isAborted(); }

private:
    VolumeShader& volume_;
    bool quiet_;
    KUtils::ProgressCallback* callback_ = nullptr;
};
