// Events and threads: the objects that can be waited for.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

/// A thread in WaitForMultipleObjects, to be woken by any of its objects.
struct Watcher {
    std::mutex mutex;
    std::condition_variable pinged;
    // Guarded by the mutex. Remembers a ping that arrives after the objects were checked but
    // before the thread sleeps; a bare notification would be lost there.
    bool wasPinged = false;
};

/// One object's link to a watcher. Lives on the watcher's stack.
struct WatchLink {
    Watcher* watcher = nullptr;
    WatchLink* next = nullptr;
};

// Serves as an event as it stands, and as the base of threads. A handle is the address of this
// base, so a derived object must be cast to it before it becomes a HANDLE.
class Waitable {
public:
    Waitable(bool manualReset, bool signalled) : manualReset_(manualReset), signalled_(signalled) {}
    virtual ~Waitable() = default;

    // An event has a single owner and goes at once. Thread overrides this, because its body may
    // still be running.
    virtual void close() { delete this; }

    void setSignalled(bool signalled)
    {
        // Notifies under the lock, because the thread that wakes may close the handle at once.
        const std::lock_guard lock(mutex_);
        signalled_ = signalled;
        if (!signalled)
            return;
        // Wakes all waiters even for an auto-reset event. They recheck one by one under the lock,
        // the first resets the signal, and the others go back to sleep.
        changed_.notify_all();
        // Locks the object first and the watcher second. WaitForMultipleObjects never calls into
        // an object while it holds the watcher's mutex, so the two orders cannot deadlock.
        for (WatchLink* link = watchers_; link; link = link->next) {
            const std::lock_guard pinging(link->watcher->mutex);
            link->watcher->wasPinged = true;
            link->watcher->pinged.notify_one();
        }
    }

    /// Takes the signal if it is there, as a wait of no time would.
    bool tryTake()
    {
        const std::lock_guard lock(mutex_);
        const bool taken = signalled_;
        // A manual-reset signal stays up, an auto-reset one is used up by this call, and a missing
        // one stays missing.
        signalled_ = signalled_ && manualReset_;
        return taken;
    }

    void watch(WatchLink& link)
    {
        const std::lock_guard lock(mutex_);
        link.next = std::exchange(watchers_, &link);
    }

    // Once this returns, no setSignalled can still reach the watcher through the link, because
    // both hold the object's mutex. The link must be in the list, since the walk does not look for
    // its end.
    void unwatch(WatchLink& link)
    {
        const std::lock_guard lock(mutex_);
        WatchLink** at = &watchers_;
        while (*at != &link)
            at = &(*at)->next;
        *at = link.next;
    }

    bool wait(DWORD milliseconds)
    {
        // Tested before sleeping and after each wake-up, so an earlier signal returns at once and
        // a spurious wake-up does no harm. With 0 milliseconds the wait is a mere poll.
        const auto isSignalled = [this] { return signalled_; };
        std::unique_lock lock(mutex_);
        if (milliseconds == INFINITE)
            changed_.wait(lock, isSignalled);
        else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), isSignalled))
            return false;
        // The signal is known to be up here, so the kind of object alone decides whether it stays.
        signalled_ = manualReset_;
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    WatchLink* watchers_ = nullptr;
    const bool manualReset_;
    bool signalled_;
};

/// Signalled when its body has returned. Lives until then, and until its handle is closed.
class Thread final : public Waitable {
public:
    Thread(LPTHREAD_START_ROUTINE body, void* argument) : Waitable(true, false), body_(body), argument_(argument) {}

    bool start(SIZE_T stackSize)
    {
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        // Zero leaves the system's default size. A request for 4096 bytes is raised to 65536.
        if (stackSize > 0)
            pthread_attr_setstacksize(&attributes, std::max(stackSize, kMinStackSize));
        const bool started = pthread_create(&id_, &attributes, &Thread::run, this) == 0;
        pthread_attr_destroy(&attributes);
        return started;
    }

    void close() override
    {
        // The last handle settles who frees the POSIX thread. If the body has returned, joining
        // waits only for the last steps of run(); otherwise, as when a thread closes its own
        // handle, it is detached. The reference is given up afterwards, because id_ is still
        // needed here.
        if (--handles_ == 0) {
            if (wait(0))
                pthread_join(id_, nullptr);
            else
                pthread_detach(id_);
        }
        release();
    }

    /// A second handle to the same thread.
    HANDLE duplicate()
    {
        // The two counts differ in purpose: handles_ decides when to join or detach, references_
        // when to delete. Each handle holds one reference, and the body holds one more.
        ++handles_;
        ++references_;
        return static_cast<Waitable*>(this);
    }

    /// The thread that calls, when CreateThread made it.
    static Thread* current() { return current_; }

    bool setAffinity(const cpu_set_t& processors)
    {
        return pthread_setaffinity_np(id_, sizeof processors, &processors) == 0;
    }

private:
    static constexpr SIZE_T kMinStackSize = 64 << 10; // Windows rounds up to this too.

    static void* run(void* self)
    {
        Thread& thread = *static_cast<Thread*>(self);
        current_ = &thread;
        thread.body_(thread.argument_);
        // Must come before release(), which may delete the object.
        thread.setSignalled(true);
        thread.release();
        return nullptr;
    }

    void release()
    {
        if (--references_ == 0)
            delete this;
    }

    LPTHREAD_START_ROUTINE body_;
    void* argument_;
    pthread_t id_ = {};
    std::atomic<int> references_ = 2; ///< The handles, and the running body.
    std::atomic<int> handles_ = 1;
    static thread_local Thread* current_;
};

thread_local Thread* Thread::current_ = nullptr;

/// What GetCurrentThread gives, as on Windows.
const HANDLE kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(-2);

constexpr int kMaskBits = 64;

Waitable* waitable(HANDLE handle)
{
    // Undoes the cast made when the handle was given out. The pseudo handles point to no object
    // and must not get here.
    return static_cast<Waitable*>(handle);
}

BOOL signal(HANDLE event, bool signalled)
{
    if (event)
        waitable(event)->setSignalled(signalled);
    return event != nullptr;
}

} // namespace

HANDLE CreateEventW(void*, BOOL manualReset, BOOL signalled, const WCHAR*)
{
    return new (std::nothrow) Waitable(manualReset, signalled);
}

BOOL SetEvent(HANDLE event)
{
    return signal(event, true);
}

BOOL ResetEvent(HANDLE event)
{
    return signal(event, false);
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    if (!object)
        return WAIT_FAILED;
    return waitable(object)->wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || waitAll ||
        std::find(objects, objects + count, nullptr) != objects + count)
        return WAIT_FAILED;

    Watcher watcher;
    WatchLink links[MAXIMUM_WAIT_OBJECTS];
    // Links are in place before the first check, so a signal that comes between check and sleep
    // still pings the watcher.
    for (DWORD i = 0; i < count; ++i) {
        links[i].watcher = &watcher;
        waitable(objects[i])->watch(links[i]);
    }
    // Fixed once, so that pings whose signal another thread took do not prolong the wait. Not used
    // when the wait is infinite.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        {
            const std::lock_guard lock(watcher.mutex);
            watcher.wasPinged = false; // A signal from here on is seen by the wait below.
        }
        DWORD i = 0;
        // The lowest signalled index wins and only its signal is taken. If objects 1 and 2 are
        // both up, the result is 1 and object 2 stays signalled.
        while (i < count && !waitable(objects[i])->tryTake())
            ++i;
        if (i < count) {
            result = WAIT_OBJECT_0 + i;
            break;
        }
        std::unique_lock lock(watcher.mutex);
        const auto isPinged = [&] { return watcher.wasPinged; };
        if (milliseconds == INFINITE)
            watcher.pinged.wait(lock, isPinged);
        else if (!watcher.pinged.wait_until(lock, deadline, isPinged))
            break;
    }
    // The links and the watcher are on this stack, so every object must forget them before the
    // return.
    for (DWORD i = 0; i < count; ++i)
        waitable(objects[i])->unwatch(links[i]);
    return result;
}

BOOL CloseHandle(HANDLE object)
{
    if (object)
        waitable(object)->close();
    return object != nullptr;
}

HANDLE CreateThread(void*, SIZE_T stackSize, LPTHREAD_START_ROUTINE body, void* argument, DWORD, std::nullptr_t)
{
    auto* thread = new (std::nothrow) Thread(body, argument);
    if (thread && thread->start(stackSize))
        return static_cast<Waitable*>(thread);
    // No body runs after a failed start, so the object is deleted directly, whatever its reference
    // count.
    delete thread;
    return nullptr;
}

BOOL TerminateThread(HANDLE, DWORD)
{
    return FALSE;
}

DWORD GetCurrentThreadId()
{
    // Asks the kernel once per thread and keeps the answer.
    thread_local const auto id = static_cast<DWORD>(gettid());
    return id;
}

HANDLE GetCurrentThread()
{
    return kCurrentThreadPseudoHandle;
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD)
{
    if (source != kCurrentThreadPseudoHandle)
        return FALSE;
    if (Thread* thread = Thread::current())
        *target = thread->duplicate();
    else // A thread that CreateThread did not make: a handle that is never signalled will do.
        *target = new (std::nothrow) Waitable(true, false);
    return *target != nullptr;
}

HANDLE GetCurrentProcess()
{
    return INVALID_HANDLE_VALUE; // The same pseudo handle as on Windows.
}

BOOL SetThreadPriority(HANDLE, int)
{
    return TRUE;
}

BOOL SetThreadPriorityBoost(HANDLE, BOOL)
{
    return TRUE;
}

BOOL GetProcessAffinityMask(HANDLE, DWORD_PTR* processMask, DWORD_PTR* systemMask)
{
    cpu_set_t processors;
    if (sched_getaffinity(getpid(), sizeof processors, &processors) != 0)
        return FALSE;
    DWORD_PTR mask = 0;
    for (int i = 0; i < kMaskBits; ++i) {
        // Each processor copied into the mask is struck from the set, so whatever remains lies
        // beyond the mask. With processors 0, 1 and 70 the mask is 3, one processor remains, and
        // the call returns FALSE.
        mask |= DWORD_PTR{CPU_ISSET(i, &processors) != 0} << i;
        CPU_CLR(i, &processors);
    }
    *processMask = *systemMask = mask;
    return CPU_COUNT(&processors) == 0;
}

DWORD_PTR SetThreadAffinityMask(HANDLE thread, DWORD_PTR mask)
{
    cpu_set_t processors;
    CPU_ZERO(&processors);
    for (int i = 0; i < kMaskBits; ++i)
        if (mask >> i & 1)
            CPU_SET(i, &processors);
    return static_cast<Thread*>(waitable(thread))->setAffinity(processors);
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

BOOL SwitchToThread()
{
    std::this_thread::yield();
    return TRUE;
}
