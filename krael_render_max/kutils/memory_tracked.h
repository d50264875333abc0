#pragma once

#include "krael/memory_tracker.h"
#include "kutils/tag_data_provider.h"
#include "kutils/thread_data.h"

#include <atomic>

namespace KUtils {

/// Collects the memory accounts of a pool's threads. Locks are taken in the order pool, thread, main provider.
class MemoryTrackedDefaultImpl final : public MemoryTrackerTagDataProvider {
public:
    /// `poolLock` guards `threads`. Stays registered with `tracker`, which may be null, for its lifetime.
    MemoryTrackedDefaultImpl(ThreadList& threads, CriticalSection& poolLock, MemoryTracker* tracker);
    ~MemoryTrackedDefaultImpl();

    int attachMainThread() override;
    int detachMainThread() override;
    int isMainThreadAttached() const override { return attached_ ? 1 : 0; }
    int isCurrentThreadMain() const override;
    void collectTagData(TagTable& target) override;

    /// Collects from all threads and tells the tracker, if there is one.
    void reportToTracker();
    /// Keeps the accounts of a thread that has left the pool.
    void archive(ThreadData& thread) { main_.collectFrom(thread.tagProvider); }

private:
    MainThreadTagDataProvider main_;
    ThreadList& threads_;
    CriticalSection& poolLock_;
    MemoryTracker* tracker_;
    std::atomic<bool> attached_;
};

} // namespace KUtils
