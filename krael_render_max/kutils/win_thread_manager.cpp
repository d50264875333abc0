/*
 * Keeps a pool of worker threads and hands them work, either one procedure at a time or a parallel
 * run that the caller waits for. Both ways reserve a thread through acquireThread(), which reuses
 * an idle one before it creates another, and then post work to it. A parallel run reserves its
 * full set first, posts one share to each thread and blocks until the shared completion event is
 * set, while the calling thread serves the progress callback. Termination takes the whole list out
 * of the pool under the lock and waits for the threads outside it.
 */
#include "kutils/thread_manager.h"

#include "kutils/exception.h"
#include "kutils/memory_tracked.h"
#include "kutils/os_thread.h"
#include "kutils/processors.h"
#include "kutils/progress_callback.h"
#include "kutils/scope_exit.h"
#include "kutils/text.h"
#include "kutils/thread_data.h"

#include <optional>

namespace KUtils {
namespace {

// The longest sleep between two looks at the callback, so an abort can go unnoticed for about this
// long.
constexpr DWORD kProgressIntervalMs = 200;
constexpr DWORD kTerminationTimeoutMs = 2000;

struct Share {
    // Null until acquireThread() has returned for this share, which the clean-up in
    // acquireThreads() relies on.
    ThreadData* thread = nullptr;
    std::atomic<int> progress;
};

using Shares = SequenceST<Share, 64>;

bool wantsMessagePump(const ProgressCallback* progress)
{
    return progress && progress->wantsMessagePump();
}

// Runs on the calling thread until the completion event is set. An abort does not end the wait: it
// is only passed on through `abortWord`, and the threads still have to finish.
void waitForRun(CompletionCounter& completion, ParallelProcedure& procedure, Shares& shares, ProgressCallback& progress,
                bool perThreadProgress)
{
    Event& done = completion.done;
    // The threads work on the caller's stack, so not even an exception from the callback may leave before them.
    ScopeExit awaitThreads([&] { done.wait(); });
    while (!(progress.wantsMessagePump() ? waitForEventOrInput(done, kProgressIntervalMs)
                                         : done.wait(kProgressIntervalMs))) {
        if (progress.wantsMessagePump())
            progress.update();
        if (perThreadProgress) {
            // The shared counter plus what each share counts for itself: 10 in the counter and
            // shares at 3 and 4 report 17.
            int current = procedure.progressCounter;
            for (const Share& share : shares)
                current += share.progress;
            progress.setCurrent(current);
        }
        // Only a nonzero code is stored, so a later zero from the callback does not erase an
        // earlier abort.
        if (const int abort = progress.isAborted())
            procedure.abortWord = abort;
    }
    // The loop ends only once the event was seen set, so the guard's own wait is no longer needed.
    awaitThreads.dismiss();
}

/// False when the thread is still running at the end of its time.
bool awaitTermination(const ThreadData& thread, bool pumpMessages)
{
    debugPrint("[WinThreadManager] Waiting for KGL thread to finish...\n");
    const DWORD start = GetTickCount();
    while (!thread.waitUntilEnded(1)) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
        // gives 0x200, or 512 ms.
        if (GetTickCount() - start >= kTerminationTimeoutMs)
            return false;
        if (pumpMessages)
            dispatchOneMessage();
    }
    return true;
}

void reportStuckThread(const char* name)
{
    if (*name)
        debugPrint("[WinThreadManager] Thread with name \"%s\" did not terminate for the timeout interval.\n", name);
    else
        debugPrint("[WinThreadManager] Thread did not terminate for the timeout interval.\n");
}

class WinThreadManager final : public ThreadManager, public HeapObject {
public:
    explicit WinThreadManager(MemoryTracker* tracker) : memoryTracked_(threads_, lock_, tracker)
    {
        debugPrint("[WinThreadManager] Constructor.\n");
    }

    ~WinThreadManager() override
    {
        debugPrint("[WinThreadManager] Destructor.\n");
        memoryTracked_.detachMainThread();
        // Without force, a thread that outlasts its time is reported but not killed.
        terminateThreads(false);
    }

    void terminateThreads(bool force) override;
    int runParallel(int numThreads, ParallelProcedure* procedure, ProgressCallback* progress,
                    bool perThreadProgress) override;
    int startThreadIndexed(ThreadProcedure* procedure, std::int64_t parameter, int threadIndex) override;
    int startThread(ThreadProcedure* procedure, std::int64_t parameter) override
    {
        return startThreadIndexed(procedure, parameter, 0);
    }

    // Read at each post, so a change affects work handed out later.
    void setThreadPriority(ThreadPriority priority) override { priority_ = priority; }
    // Read when a thread is created; pooled threads keep the stack they started with.
    void setStackSize(int bytes) override { stackSize_ = bytes; }
    int getCurrentThreadIndex() const override { return ThreadData::currentIndex(*this); }
    MemoryTrackerTagDataProvider* getMemoryTracked() override { return &memoryTracked_; }

private:
    ThreadData& acquireThread();
    void acquireThreads(Shares& shares, int count, ProgressCallback* progress);
    const NumaNodeTable& numaNodes();

    const NumaApi numaApi_ = NumaApi::load();
    std::atomic<ThreadPriority> priority_ = ThreadPriority::Normal;
    std::atomic<int> stackSize_ = 0;

    CriticalSection lock_{CriticalSection::kNoSpin}; ///< Guards the next two.
    ThreadList threads_;
    std::optional<NumaNodeTable> numaNodes_;

    // Declared after the list and the lock because its constructor is given both; it is also
    // destroyed before them.
    MemoryTrackedDefaultImpl memoryTracked_;
};

ThreadData& WinThreadManager::acquireThread()
{
    // Held through both the search and the append, since other callers may be changing the list.
    const ScopedCriticalSection held(lock_);
    for (const ThreadData::Ref& thread : threads_)
        if (thread->tryReserve())
            return *thread;

    ThreadData& thread = *threads_.append(ThreadData::create(*this));
    thread.start(stackSize_);
    return thread;
}

/// All or none: shares may wait for each other, so a run must not start without some of them.
void WinThreadManager::acquireThreads(Shares& shares, int count, ProgressCallback* progress)
{
    // Covers an exception from acquireThread() or from the callback. The last share may have no
    // thread yet, because it is appended before its thread is acquired.
    ScopeExit giveBack([&] {
        for (const Share& share : shares)
            if (share.thread)
                share.thread->cancelReservation();
    });
    while (shares.count() < count) {
        Share& share = shares.append();
        share.thread = &acquireThread();
        // A starting thread visits every loaded library, and one of them may be waiting for our windows.
        while (wantsMessagePump(progress) && share.thread->isStarting()) {
            progress->update();
            Sleep(1);
        }
    }
    giveBack.dismiss();
}

const NumaNodeTable& WinThreadManager::numaNodes()
{
    // The table is built on first use and not replaced afterwards, so the returned reference stays
    // good once the lock is released.
    const ScopedCriticalSection held(lock_);
    return numaNodes_ ? *numaNodes_ : numaNodes_.emplace(numaApi_);
}

int WinThreadManager::startThreadIndexed(ThreadProcedure* procedure, std::int64_t parameter, int threadIndex)
{
    ThreadData& thread = acquireThread();
    DWORD_PTR processMask = 0;
    DWORD_PTR systemMask = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask))
        SetThreadAffinityMask(thread.handle(), processMask); // A parallel run may have bound it to one node.
    thread.post({.threadIndex = threadIndex, .procedure = procedure, .parameter = parameter}, priority_);
    // Means only that the work was posted; nothing here waits for the procedure.
    return 0;
}

int WinThreadManager::runParallel(int numThreads, ParallelProcedure* procedure, ProgressCallback* progress,
                                  bool perThreadProgress)
{
    if (numThreads <= 0)
        numThreads = getNumThreads();
    // Both are reset before the first post, or the reset could wipe out what an early thread has
    // already written.
    procedure->progressCounter = 0;
    procedure->abortWord = 0;

    // Lives on this stack and the threads get its address, so this method must not return before
    // all shares are done.
    CompletionCounter completion = {numThreads, {}};
    if (!completion.done.isValid())
        throw ExceptionMsg("[WinThreadManager] Could not create an event");

    if (progress) {
        progress->print(MessageLevel::Threads, "Setting up %i thread(s)\n", numThreads);
        progress->beginParallel();
    }
    Shares shares;
    try {
        acquireThreads(shares, numThreads, progress);
    } catch (...) {
        // Pairs with beginParallel() above when the set of threads could not be completed.
        if (progress)
            progress->endParallel();
        throw;
    }

    const NumaNodeTable& nodes = numaNodes();
    ThreadData::Work work = {.parallel = procedure, .numThreads = numThreads, .completion = &completion};
    for (Share& share : shares) {
        // Placed before the post, so that the share begins on its intended node.
        nodes.place(share.thread->handle(), work.threadIndex);
        work.progress = &share.progress;
        share.thread->post(work, priority_);
        ++work.threadIndex;
    }

    if (!progress) {
        completion.done.wait();
        return procedure->abortWord;
    }
    waitForRun(completion, *procedure, shares, *progress, perThreadProgress);
    progress->endParallel();
    progress->print(MessageLevel::Threads, "Threads completed\n");
    if (progress->wantsMessagePump())
        progress->update();
    return procedure->abortWord;
}

void WinThreadManager::terminateThreads(bool force)
{
    // Once the threads are moved here, new work cannot reserve them, and the slow waiting below
    // happens without the lock.
    ThreadList leaving;
    {
        const ScopedCriticalSection held(lock_);
        debugPrint("[WinThreadManager] Terminating %i threads\n", threads_.count());
        // Must come before the swap, which leaves `threads_` empty.
        memoryTracked_.reportToTracker();
        leaving.swap(threads_);
    }

    // All are asked before any is waited for, so they wind down together. The time limit still
    // applies to each in turn: three stuck threads take about 3 x 2000 ms.
    for (const ThreadData::Ref& thread : leaving)
        thread->requestTermination();
    for (const ThreadData::Ref& thread : leaving) {
        if (awaitTermination(*thread, !force)) {
            memoryTracked_.archive(*thread);
            continue;
        }
        reportStuckThread(thread->name());
        if (force)
            thread->kill();
    }
    debugPrint("[WinThreadManager] All threads terminated\n");
}

} // namespace

ThreadManager* createWinThreadManager()
{
    // Null when the object's memory is refused; initBridgeGlobals() then tries again at its next
    // call.
    return new (std::nothrow) WinThreadManager(getGlobalMemoryTracker());
}

void deleteWinThreadManager(ThreadManager* manager)
{
    // Accepts null, which releaseBridgeGlobals() passes when no manager was made.
    delete manager;
}

} // namespace KUtils
