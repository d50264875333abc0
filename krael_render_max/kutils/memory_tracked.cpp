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

bool MemoryTrackedDefaultImpl::attachMainThread()
{
    if (vallocGetMemoryDataForCurrentThread() || attached_.exchange(true))
        return false;

    reportToTracker();
    const ScopedCriticalSection held(main_.lock);
    main_.table.clear();
    main_.collected.clear();
    vallocGetTag(main_.tag);
    vallocInitializeForCurrentThread();
    main_.install();
    return true;
}

bool MemoryTrackedDefaultImpl::detachMainThread()
{
    if (!isCurrentThreadMain())
        return false;
    main_.uninstall();
    vallocTerminateForCurrentThread();
    attached_ = false;
    return true;
}

bool MemoryTrackedDefaultImpl::isCurrentThreadMain() const
{
    return attached_ && vallocGetMemoryDataForCurrentThread() == &main_;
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
    const ScopedCriticalSection poolHeld(poolLock_);
    TagTable tags;
    collectTagData(tags);
    tracker_->report(tags);
}

} // namespace KUtils
