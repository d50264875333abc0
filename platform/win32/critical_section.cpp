// A futex lock with an owner and a depth. Unlike a pthread mutex, it is nothing but its four integers.
#include <windows.h>

#include <atomic>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The values of `state`. The third tells the thread that leaves to wake a sleeper; with the second
// it can skip the system call.
constexpr std::uint32_t kFree = 0;
constexpr std::uint32_t kHeld = 1;
constexpr std::uint32_t kHeldWithSleepers = 2;
constexpr DWORD kNobody = 0;

bool tryAcquire(CRITICAL_SECTION& section)
{
    // The plain load comes first so that spinning threads do not keep writing to a lock that is
    // taken.
    const std::atomic_ref state(section.state);
    std::uint32_t expected = kFree;
    return state.load(std::memory_order_relaxed) == kFree &&
           state.compare_exchange_strong(expected, kHeld, std::memory_order_acquire);
}

void acquire(CRITICAL_SECTION& section)
{
    // Tries at least once, even with a spin count of 0.
    for (DWORD spin = 0; spin <= section.spinCount; ++spin)
        if (tryAcquire(section))
            return;
    // A thread that has waited cannot know whether others still sleep, so it takes the lock as
    // kHeldWithSleepers; the worst outcome is a needless wake. The wait returns at once if the
    // state has changed in the meantime, so a release just before it is not missed.
    while (std::atomic_ref(section.state).exchange(kHeldWithSleepers, std::memory_order_acquire) != kFree)
        syscall(SYS_futex, &section.state, FUTEX_WAIT_PRIVATE, kHeldWithSleepers, nullptr, nullptr, 0);
}

bool isOurs(CRITICAL_SECTION& section)
{
    // Relaxed order is enough: only the calling thread ever stores its own id, so a stale value
    // cannot match by mistake.
    return std::atomic_ref(section.owner).load(std::memory_order_relaxed) == GetCurrentThreadId();
}

// Call only while holding the lock, which is what protects the plain `depth`.
void recordEntry(CRITICAL_SECTION& section)
{
    std::atomic_ref(section.owner).store(GetCurrentThreadId(), std::memory_order_relaxed);
    ++section.depth;
}

} // namespace

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD spinCount)
{
    *section = {.state = kFree, .owner = kNobody, .depth = 0, .spinCount = spinCount};
    return TRUE;
}

void DeleteCriticalSection(CRITICAL_SECTION*) {}

void EnterCriticalSection(CRITICAL_SECTION* section)
{
    if (!isOurs(*section))
        acquire(*section);
    recordEntry(*section);
}

BOOL TryEnterCriticalSection(CRITICAL_SECTION* section)
{
    if (!isOurs(*section) && !tryAcquire(*section))
        return FALSE;
    recordEntry(*section);
    return TRUE;
}

void LeaveCriticalSection(CRITICAL_SECTION* section)
{
    if (--section->depth > 0)
        return;
    // The owner must be cleared before the state is freed, or this store could wipe out the id of
    // the next holder.
    std::atomic_ref(section->owner).store(kNobody, std::memory_order_relaxed);
    if (std::atomic_ref(section->state).exchange(kFree, std::memory_order_release) == kHeldWithSleepers)
        syscall(SYS_futex, &section->state, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
