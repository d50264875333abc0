#include "kutils/thread_data.h"

#include "kutils/exception.h"
#include "kutils/os_thread.h"
#include "kutils/text.h"

#include <new>
#include <xmmintrin.h>

namespace KUtils {
namespace {

constinit thread_local const ThreadData* currentThread = nullptr;

/// Denormals cost a hundred cycles each, and thin smoke is full of them.
void flushDenormalsToZero()
{
    constexpr unsigned kFlushToZero = 0x8000;
    constexpr unsigned kDenormalsAreZero = 0x0040;
    _mm_setcsr(_mm_getcsr() | kFlushToZero | kDenormalsAreZero);
}

void applyPriority(HANDLE thread, ThreadPriority priority)
{
    constexpr int kSystemPriorities[] = {THREAD_PRIORITY_NORMAL, THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_IDLE};
    SetThreadPriority(thread, kSystemPriorities[static_cast<int>(priority)]);
    SetThreadPriorityBoost(thread, priority == ThreadPriority::Idle);
}

} // namespace

ThreadData::Ref ThreadData::create(const ThreadManager& owner)
{
    void* room = allocAligned(sizeof(ThreadData));
    Ref thread(room ? new (room) ThreadData(owner) : nullptr);
    if (!thread || !thread->wake_.isValid())
        throw ExceptionMsg("[WinThreadManager] Could not allocate a thread");
    return thread;
}

ThreadData::~ThreadData()
{
    if (handle_)
        CloseHandle(handle_);
}

void ThreadData::release()
{
    if (--references_ > 0)
        return;
    this->~ThreadData();
    freeAligned(this);
}

void ThreadData::start(int stackSize)
{
    ++references_;
    handle_ = CreateThread(nullptr, stackSize, threadProc, this, 0, nullptr);
    if (!handle_) {
        --references_;
        throw ExceptionMsg("[WinThreadManager] Could not start a thread");
    }
}

bool ThreadData::tryReserve()
{
    State expected = State::Idle;
    return state_.compare_exchange_strong(expected, State::Reserved);
}

void ThreadData::post(const Work& work, ThreadPriority priority)
{
    work_ = work;
    const char* name = work.parallel ? work.parallel->getName() : work.procedure->getName();
    snprintfBounded(name_, sizeof name_, "%s", name ? name : "");
    vallocGetTag(tagProvider.tag);
    applyPriority(handle_, priority);
    state_ = State::Posted;
    wake_.set();
}

void ThreadData::requestTermination()
{
    terminationRequested_ = true;
    wake_.set();
}

bool ThreadData::waitUntilEnded(DWORD milliseconds) const
{
    // On the handle, not on a flag: the library may be unloaded next, and the thread must be out of its code by then.
    return !handle_ || WaitForSingleObject(handle_, milliseconds) == WAIT_OBJECT_0;
}

void ThreadData::kill()
{
    constexpr DWORD kKilledExitCode = 0xFFFFFFFF;
    // Its reference is never dropped: the record may be locked or half changed.
    TerminateThread(handle_, kKilledExitCode);
}

int ThreadData::currentIndex(const ThreadManager& owner)
{
    return currentThread && currentThread->owner_ == &owner ? currentThread->work_.threadIndex : -1;
}

DWORD WINAPI ThreadData::threadProc(void* record)
{
    Ref(static_cast<ThreadData*>(record))->serve();
    debugPrint("[WinThreadManager] Thread is terminating\n");
    return 0;
}

void ThreadData::serve()
{
    currentThread = this;
    vallocInitializeForCurrentThread();
    State created = State::Created;
    state_.compare_exchange_strong(created, State::Reserved); // Unless its first work is here already.

    int lastIndex = 0;
    for (bool ending = false; !ending;) {
        wake_.wait();
        ending = terminationRequested_; // Read first, so that work posted before the request is not lost.
        if (state_ != State::Posted)
            continue;

        state_ = State::Busy;
        const Work work = work_;
        lastIndex = work.threadIndex;
        execute(work);
        state_ = State::Idle; // Before the run ends, so that the next one finds this thread.
        if (work.completion && --work.completion->remaining == 0)
            work.completion->done.set();
    }

    debugPrint("[WinThreadManager] Terminating thread %i\n", lastIndex);
    vallocTerminateForCurrentThread();
    currentThread = nullptr;
}

void ThreadData::execute(const Work& work)
{
    if (work.parallel && work.parallel->abortWord != 0)
        return;
    if (name_[0])
        setDebuggerThreadName(name_);
    flushDenormalsToZero();

    tagProvider.install();
    if (work.parallel)
        work.parallel->run(work.parallel->abortWord, *work.progress, work.threadIndex, work.numThreads);
    else
        work.procedure->run(work.parameter);
    tagProvider.uninstall();
}

} // namespace KUtils
