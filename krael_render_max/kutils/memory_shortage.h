// Code that is refused memory carries on without what it could not build, and often cannot tell its caller. So that
// the result is not taken for a complete one, every refusal also raises a flag for whoever is in charge of the work.
#pragma once

#include <atomic>

namespace KUtils {

/// The flag that this module raises, or null for none. Set while no other thread allocates.
void setMemoryShortageFlag(std::atomic<bool>* flag);

void noteMemoryShortage() noexcept;

/// Passes on the heap's answer to a request.
inline void* noteIfRefused(void* block) noexcept
{
    if (!block) [[unlikely]]
        noteMemoryShortage();
    return block;
}

/// Within its scope, what the calling thread is refused raises no flag: for memory whose lack costs only time, or is
/// reported in another way.
class DispensableMemory {
public:
    DispensableMemory();
    DispensableMemory(const DispensableMemory&) = delete;
    DispensableMemory& operator=(const DispensableMemory&) = delete;
    ~DispensableMemory();
};

} // namespace KUtils
