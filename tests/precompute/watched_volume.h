#pragma once

#include "tests/support/recording_progress.h"
#include "tests/support/thread_pool.h"
#include "tests/volume/rays.h"

/// A test volume with a progress display that can abort on cue.
class WatchedVolume : public TestVolume {
public:
    using TestVolume::TestVolume;

    KUtils::ProgressCallback* beginProgress() override
    {
        progressOpen = true;
        return &progress;
    }
    void setProgressText(const char* text) override { texts.emplace_back(text); }
    bool updateProgress(int, int) override { return progress.isAborted(); }
    void endProgress() override { progressOpen = false; }

    RecordingProgress progress;
    std::vector<std::string> texts;
    bool progressOpen = false;
};

template <typename T>
std::vector<T> valuesOf(const GridChannelProxy<T>& grid)
{
    return grid.valid ? std::vector<T>(grid.storage->data.begin(), grid.storage->data.end()) : std::vector<T>();
}

/// Falls from 1 at the centre to 0 at the radius.
inline Field blob(const Vector& center, float radius)
{
    return [=](const Vector& p) { return std::max(0.0f, 1.0f - (p - center).length() / radius); };
}
