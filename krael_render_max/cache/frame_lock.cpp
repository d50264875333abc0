#include "cache/frame_lock.h"

#include <windows.h>

void FrameLock::lock()
{
    // Only this thread can have stored its own id, so the test needs no ordering.
    const uint32_t self = GetCurrentThreadId();
    if (lockOwner_.load(std::memory_order_relaxed) != self) {
        // The holder may be waiting for decoding jobs of low priority, which spinning threads would starve.
        while (lockWord_.exchange(1, std::memory_order_acquire) != 0)
            SwitchToThread();
        lockOwner_.store(self, std::memory_order_relaxed);
    }
    ++lockDepth_;
}

void FrameLock::unlock()
{
    if (--lockDepth_ > 0)
        return;
    lockOwner_.store(0, std::memory_order_relaxed);
    lockWord_.store(0, std::memory_order_release);
}
