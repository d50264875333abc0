#pragma once

#include "kutils/color.h"

#include <bit>
#include <cstdint>
#include <utility>

namespace KUtils {

/// How many light-select outputs a render can have.
inline constexpr int kMaxLightSelects = 64;
inline constexpr uint64_t kAllLightSelects = ~uint64_t{0};

/// Hands out blocks of `kMaxLightSelects` colours. It outlives every shader, and takes blocks back from any thread.
class LightingResultsAllocator {
public:
    /// Null when out of memory. The colours are not initialised.
    virtual Color* newLightingResults() = 0;
    virtual void deleteLightingResult(Color* results) = 0;

protected:
    ~LightingResultsAllocator() = default;
};

/// Light kept apart by light-select index. Takes its block on the first write and keeps it until it is released.
class LightingResult {
public:
    LightingResult() = default;
    LightingResult(const LightingResult& other) { *this = other; }
    ~LightingResult() { release(); }

    LightingResult& operator=(const LightingResult& other)
    {
        if (this != &other) {
            restart(allocator_ ? allocator_ : other.allocator_);
            wanted = kAllLightSelects;
            add(other, kWhite);
            wanted = other.wanted;
        }
        return *this;
    }

    /// Forgets what was written; blocks come from `allocator` from now on.
    void restart(LightingResultsAllocator* allocator)
    {
        if (allocator != allocator_)
            release();
        allocator_ = allocator;
        written_ = 0;
    }

    void clear() { written_ = 0; }

    void release()
    {
        if (colors_)
            allocator_->deleteLightingResult(std::exchange(colors_, nullptr));
        written_ = 0;
    }

    uint64_t written() const { return written_; }
    const Color& operator[](int index) const { return colors_[index]; }

    /// Calls `visit(index, color)` for each written index, lowest first.
    template <class Visitor>
    void forEach(Visitor&& visit) const
    {
        for (uint64_t rest = written_; rest != 0; rest &= rest - 1)
            visit(std::countr_zero(rest), colors_[std::countr_zero(rest)]);
    }

    /// Drops the colour when the index is out of range or unwanted, or when no block can be had.
    void add(int index, const Color& color)
    {
        if (index < 0 || index >= kMaxLightSelects || !(wanted >> index & 1))
            return;
        if (!colors_ && allocator_)
            colors_ = allocator_->newLightingResults();
        if (!colors_)
            return;
        colors_[index] = written_ >> index & 1 ? colors_[index] + color : color;
        written_ |= uint64_t{1} << index;
    }

    void add(const LightingResult& other, const Color& weight)
    {
        other.forEach([&](int index, const Color& color) { add(index, color * weight); });
    }

    void scale(float factor)
    {
        forEach([&](int index, const Color& color) { colors_[index] = color * factor; });
    }

    uint64_t wanted = kAllLightSelects;

private:
    uint64_t written_ = 0;
    LightingResultsAllocator* allocator_ = nullptr;
    Color* colors_ = nullptr;
};

} // namespace KUtils
