#pragma once

#include "kutils/interlocked_counter.h"

#include <atomic>
#include <cstdint>

/// The recursive spin lock inside a frame. It holds no system object, so every module that shares the frame can use it.
class FrameLock {
public:
    void lock();
    void unlock();

private:
    KUtils::InterlockedCounter lockWord_; ///< 1 while held.
    std::atomic<uint32_t> lockOwner_{0};  ///< The holder's thread id; 0 when free.
    int32_t lockDepth_ = 0;
};
