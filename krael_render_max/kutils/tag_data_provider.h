// Where the renderer's allocator keeps each thread's accounts, and how the memory tracker gets at them.
#pragma once

#include "kutils/critical_section.h"
#include "kutils/tag_table.h"

#include <cstdint>

namespace KUtils {

/// One thread's accounts. The allocator writes to `table` from that thread, holding `lock`; it knows the provider by
/// this layout.
class ThreadTagDataProvider {
public:
    ThreadTagDataProvider() { vallocGetTag(tag); }

    /// From now on the calling thread's allocations are booked here, under `tag`.
    void install()
    {
        const ScopedCriticalSection held(lock);
        vallocSetMemoryDataForCurrentThread(this, &tag);
    }

    void uninstall()
    {
        const ScopedCriticalSection held(lock);
        vallocSetMemoryDataForCurrentThread(nullptr, nullptr);
    }

    CriticalSection lock;
    TagTable table;
    MemoryTag tag;
    std::uint64_t rendererWord = 0; ///< The renderer's; 0.
};

/// The main thread's accounts, and the archive of everybody's.
class MainThreadTagDataProvider : public ThreadTagDataProvider {
public:
    /// Moves what `thread` has booked, which may be this provider itself, into `collected`.
    void collectFrom(ThreadTagDataProvider& thread)
    {
        const ScopedCriticalSection threadHeld(thread.lock); // Always a thread's lock before the main one.
        const ScopedCriticalSection held(lock);
        collected.merge(thread.table);
        thread.table.reset();
    }

    TagTable collected; ///< Guarded by `lock`.
};

/// The side of a thread pool that the memory tracker sees, and calls through its table. The answers are 1 or 0.
class MemoryTrackerTagDataProvider {
public:
    /// Starts fresh accounts, with the calling thread as the main one. 0, changing nothing, when a main thread is
    /// attached already or the caller's allocations are booked elsewhere.
    virtual int attachMainThread() = 0;
    /// 0 when the caller is not the main thread.
    virtual int detachMainThread() = 0;
    virtual int isMainThreadAttached() const = 0;
    virtual int isCurrentThreadMain() const = 0;

    /// Merges the accounts of all threads, past and present, into `target`.
    virtual void collectTagData(TagTable& target) = 0;

protected:
    ~MemoryTrackerTagDataProvider() = default;
};

} // namespace KUtils
