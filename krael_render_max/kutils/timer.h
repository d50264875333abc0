#pragma once

#include <cstdint>

namespace KUtils {

/// The value is the number of units in a second.
enum class TimeUnit : std::int64_t { Milliseconds = 1'000, Microseconds = 1'000'000, Nanoseconds = 1'000'000'000 };

/// A stopwatch that starts when it is constructed.
class HiResTimer {
public:
    HiResTimer();

    /// Whole units since the start; always 0 on a machine without a performance counter.
    std::int64_t elapsed(TimeUnit unit) const;

private:
    std::int64_t frequency_ = 0;
    std::int64_t start_ = 0;
};

} // namespace KUtils
