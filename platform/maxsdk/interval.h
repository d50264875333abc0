#pragma once

#include <algorithm>
#include <cstdint>

/// Scene time in ticks.
using TimeValue = int32_t;

inline constexpr TimeValue kTicksPerSecond = 4800;
inline constexpr TimeValue kTimeNegInfinity = INT32_MIN; ///< Also stands for "never".
inline constexpr TimeValue kTimePosInfinity = INT32_MAX;

/// A closed range of times; empty when default-constructed.
class Interval {
public:
    constexpr Interval() = default;
    constexpr Interval(TimeValue start, TimeValue end) : start_(start), end_(end) {}

    constexpr TimeValue Start() const { return start_; }
    constexpr TimeValue End() const { return end_; }
    constexpr bool Empty() const { return end_ == kTimeNegInfinity; }
    constexpr bool InInterval(TimeValue t) const { return !Empty() && start_ <= t && t <= end_; }

    /// Narrows this interval to its overlap with `other`.
    constexpr Interval& operator&=(const Interval& other)
    {
        const Interval overlap(std::max(start_, other.start_), std::min(end_, other.end_));
        return *this = overlap.start_ <= overlap.end_ ? overlap : Interval();
    }

    constexpr bool operator==(const Interval&) const = default;

private:
    TimeValue start_ = kTimeNegInfinity;
    TimeValue end_ = kTimeNegInfinity;
};

inline constexpr Interval kForever(kTimeNegInfinity, kTimePosInfinity);
inline constexpr Interval kNever;
