/*
 * Gathers the tag accounts of the attached main thread and of the pool's threads in main_, and
 * hands them to a tracker. One thread at a time can be attached: attached_ holds its claim from
 * attachMainThread until the same thread calls detachMainThread.
 */
#include "kutils/memory_tracked.h"

namespace KUtils {

MemoryTrackedDefaultImpl::MemoryTrackedDefaultImpl(ThreadList& threads, CriticalSection& poolLock,
                                                   MemoryTracker* tracker)
    : threads_(threads), poolLock_(poolLock), tracker_(tracker)
{
    if (tracker_)
        tracker_->registerProvider(*this);
}

MemoryTrackedDefaultImpl::~MemoryTrackedDefaultImpl()
{
    detachMainThread();
    if (tracker_)
        tracker_->unregisterProvider(*this);
}

int MemoryTrackedDefaultImpl::attachMainThread()
{
    if (vallocGetMemoryDataForCurrentThread() || attached_.exchange(true))
        return 0;

    // Comes before the tables are reset, which would lose the old figures, and before main_.lock
    // is taken, since collecting takes the pool lock first.
    reportToTracker();
    const ScopedCriticalSection held(main_.lock);
    main_.table.reset();
    main_.collected.reset();
    vallocGetTag(main_.tag);
    vallocInitializeForCurrentThread();
    main_.install();
    return 1;
}

int MemoryTrackedDefaultImpl::detachMainThread()
{
    if (!isCurrentThreadMain())
        return 0;
    main_.uninstall();
    vallocTerminateForCurrentThread();
    // Cleared last, so that no other thread can claim main_ while it is still installed here.
    attached_ = false;
    return 1;
}

int MemoryTrackedDefaultImpl::isCurrentThreadMain() const
{
    return attached_ && vallocGetMemoryDataForCurrentThread() == &main_ ? 1 : 0;
}

void MemoryTrackedDefaultImpl::collectTagData(TagTable& target)
{
    main_.collectFrom(main_);

    const ScopedCriticalSection poolHeld(poolLock_);
    for (const ThreadData::Ref& thread : threads_)
        main_.collectFrom(thread->tagProvider);

    const ScopedCriticalSection held(main_.lock);
    target.merge(main_.collected);
}

void MemoryTrackedDefaultImpl::reportToTracker()
{
    if (!tracker_)
        return;
    // collectTagData takes this lock again, so it must allow re-entry by its holder.
    const ScopedCriticalSection poolHeld(poolLock_);
    TagTable tags;
    collectTagData(tags);
    tracker_->report(tags);
}

} // namespace KUtils
