#pragma once

#include <cstdint>

namespace Overnight {

/// What the whole process holds of the system's resources.
struct ProcessUsage {
    int64_t heapBytes = 0; ///< In use, from the C run-time.
    int threads = 0;
    int handles = 0; ///< On Linux the open files: events and threads are on the heap there.

    static ProcessUsage now();
};

} // namespace Overnight
