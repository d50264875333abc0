// Scope guards that watch and sabotage the renderer's heap. They see vmalloc and all that is built on it (CdrArray,
// CdrString, newArray, GrowArray), and plain `new` only inside the renderer bridge library.
#pragma once

#include "host/renderer/core/heap_control.h"

#include <gtest/gtest.h>

namespace TestSupport {

/// Fails the test when the scope leaves more or fewer blocks alive than it found.
class LeakCheck {
public:
    ~LeakCheck() { EXPECT_EQ(liveBlocks(), 0) << "heap blocks leaked"; }

    /// Blocks allocated within the scope and still alive.
    std::int64_t liveBlocks() const { return Host::Heap::liveBlocks() - before_; }

private:
    std::int64_t before_ = Host::Heap::liveBlocks();
};

/// Counts the bytes allocated within the scope, freed or not.
class GrantedBytes {
public:
    std::int64_t count() const { return Host::Heap::grantedBytes() - before_; }

private:
    std::int64_t before_ = Host::Heap::grantedBytes();
};

/// Makes the `n`-th allocation within the scope fail (1 is the first), and with `andLater` all that follow it.
class FailAllocation {
public:
    explicit FailAllocation(std::int64_t n = 1, bool andLater = false) { Host::Heap::failRequest(n, andLater); }
    FailAllocation(const FailAllocation&) = delete;
    ~FailAllocation() { Host::Heap::stopFailing(); }

    bool happened() const { return Host::Heap::provokedFailures() > 0; }
};

/// Refuses every request for more than `bytes` within the scope.
class LimitAllocationSize {
public:
    explicit LimitAllocationSize(std::size_t bytes) { Host::Heap::setSizeLimit(bytes); }
    LimitAllocationSize(const LimitAllocationSize&) = delete;
    ~LimitAllocationSize() { Host::Heap::setSizeLimit(Host::Heap::kNoSizeLimit); }
};

/// Calls `work(const FailAllocation&)` with its first allocation failing, then its second, and so on until a call
/// meets no failure. No call may leak. Returns how many calls met one.
template <class Work>
int forEachFailingAllocation(Work&& work)
{
    for (int n = 1;; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " fails");
        const LeakCheck leaks;
        const FailAllocation failure(n);
        work(failure);
        if (!failure.happened())
            return n - 1;
    }
}

} // namespace TestSupport
