// Who asked for how much: each thread's tag and table, and the tracker that the tables are reported to.
#include "host/renderer/core/memory_accounts.h"

#include "export.h"
#include "host/renderer/core/heap_control.h"
#include "krael/memory_tracker.h"
#include "kutils/tag_data_provider.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>

using KUtils::MemoryTag;

namespace {

// A request is booked only while provider is set, tag is not None and defaultAllocations is off,
// so a thread starts out unbooked.
struct ThreadState {
    KUtils::ThreadTagDataProvider* provider = nullptr;
    MemoryTag tag = MemoryTag::None;
    bool defaultAllocations = false;
};

// constinit rules out a constructor at run time, so even a thread's first request can read this
// from inside the allocator.
constinit thread_local ThreadState thisThread;

/// What the data block of a TagData holds.
using ByteCount = std::atomic<std::int64_t>;

ByteCount& bytesOf(const KUtils::TagData& data)
{
    // Valid only for data in which account() has constructed a ByteCount.
    return *static_cast<ByteCount*>(data.data());
}

class Tracker final : public KUtils::MemoryTracker {
public:
    void registerProvider(KUtils::MemoryTrackerTagDataProvider&) override { ++providers_; }
    void unregisterProvider(KUtils::MemoryTrackerTagDataProvider&) override { --providers_; }

    void report(const KUtils::TagTable& tags) override
    {
        const std::lock_guard lock(mutex_);
        tags.forEach([&](MemoryTag tag, const KUtils::TagData& data) {
            // Replaces the earlier figure instead of adding to it: after reports of 100 and then
            // 250, the tag stands at 250. A tag without data keeps its old figure.
            if (data)
                reported_[tag] = bytesOf(data);
        });
    }

    int providers() const { return providers_; }

    std::int64_t reportedBytes(MemoryTag tag)
    {
        // The lookup inserts a zero for a tag that was never reported, so even this query writes
        // to the map and needs the lock.
        const std::lock_guard lock(mutex_);
        return reported_[tag];
    }

private:
    std::atomic<int> providers_;
    std::mutex mutex_;
    std::map<MemoryTag, std::int64_t> reported_;
};

Tracker tracker;

} // namespace

CINDRA_EXPORT KUtils::MemoryTracker* KUtils::getGlobalMemoryTracker()
{
    return &tracker;
}

CINDRA_EXPORT void vallocGetTag(MemoryTag& tag) noexcept
{
    tag = thisThread.tag;
}

CINDRA_EXPORT void vallocSetMemoryDataForCurrentThread(KUtils::ThreadTagDataProvider* provider,
                                                       const MemoryTag* tag) noexcept
{
    thisThread.provider = provider;
    // No tag means None, which stops the booking even when a provider is given.
    thisThread.tag = tag ? *tag : MemoryTag::None;
}

CINDRA_EXPORT KUtils::ThreadTagDataProvider* vallocGetMemoryDataForCurrentThread() noexcept
{
    return thisThread.provider;
}

CINDRA_EXPORT void vallocInitializeForCurrentThread() noexcept
{
    thisThread = {};
}

CINDRA_EXPORT void vallocTerminateForCurrentThread() noexcept
{
    thisThread = {};
}

CINDRA_EXPORT bool vallocGetDefaultAllocationsEnable() noexcept
{
    return thisThread.defaultAllocations;
}

CINDRA_EXPORT void vallocSetDefaultAllocations(bool enable) noexcept
{
    thisThread.defaultAllocations = enable;
}

namespace Host::Heap {

void account(std::size_t bytes) noexcept
{
    const ThreadState& state = thisThread;
    if (state.tag == MemoryTag::None || !state.provider || state.defaultAllocations)
        return;

    // Comes before the lock and the table: with default allocations on, a nested account() returns
    // at the test above instead of locking again.
    const KUtils::ScopedDefaultAllocations unaccounted; // The books are on the heap too.
    const KUtils::ScopedCriticalSection lock(state.provider->lock);
    KUtils::TagTable& table = state.provider->table;
    const std::uint32_t slot = table.findOrInsert(state.tag);
    // The capacity stands for no slot; the request then stays granted but unbooked.
    if (slot == table.capacity())
        return;
    if (const KUtils::TagData data = table.dataAt(slot)) {
        bytesOf(data) += static_cast<std::int64_t>(bytes);
    } else if (KUtils::TagData fresh(sizeof(ByteCount)); fresh) {
        // The tag's first request starts its count, so 100 bytes and then 50 leave 150. If the
        // counter itself gets no memory, the slot stays empty and the next request tries again.
        new (fresh.data()) ByteCount(static_cast<std::int64_t>(bytes));
        table.setDataAt(slot, std::move(fresh));
    }
}

CINDRA_EXPORT void setTag(MemoryTag tag) noexcept
{
    thisThread.tag = tag;
}

CINDRA_EXPORT std::int64_t reportedBytes(MemoryTag tag)
{
    return tracker.reportedBytes(tag);
}

CINDRA_EXPORT int trackedPools()
{
    return tracker.providers();
}

} // namespace Host::Heap
