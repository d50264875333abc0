#pragma once

#include "kutils/memory.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace KUtils {

/// The renderer SDK's growable table of plain records. New elements are not initialised.
template <class T>
class GrowArray {
public:
    GrowArray() = default;
    /// With a `step` above 0 the capacity grows in multiples of it; otherwise it doubles.
    explicit GrowArray(int step) : step_(step) {}
    GrowArray(GrowArray&& other) noexcept { swap(other); }
    GrowArray& operator=(GrowArray&& other) noexcept
    {
        GrowArray(std::move(other)).swap(*this);
        return *this;
    }

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    bool empty() const { return count_ == 0; }

    T* data() { return data_.get(); }
    const T* data() const { return data_.get(); }
    T& operator[](int index) { return data_[index]; }
    const T& operator[](int index) const { return data_[index]; }
    T* begin() { return data(); }
    T* end() { return data() + count_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + count_; }

    /// False, with the table unchanged, for a negative `n` or when out of memory. The storage never shrinks.
    [[nodiscard]] bool setCount(int n, bool exact = false)
    {
        if (n < 0 || (n > capacity_ && !reallocate(exact ? n : grownCapacity(n))))
            return false;
        count_ = n;
        return true;
    }

    /// False, with the table unchanged, when out of memory.
    [[nodiscard]] bool append(T item)
    {
        if (count_ == INT_MAX || !setCount(count_ + 1))
            return false;
        data_[count_ - 1] = item;
        return true;
    }

    /// Lowers the count to at most `n` and keeps the storage.
    void truncate(int n) { count_ = std::clamp(n, 0, count_); }

    void freeMem()
    {
        data_.reset();
        count_ = capacity_ = 0;
    }

private:
    void swap(GrowArray& other) noexcept
    {
        std::swap(count_, other.count_);
        std::swap(step_, other.step_);
        std::swap(capacity_, other.capacity_);
        std::swap(data_, other.data_);
    }

    int grownCapacity(std::int64_t n) const
    {
        std::int64_t capacity = capacity_ > 0 ? capacity_ : n;
        if (step_ > 0)
            capacity = n + step_ - n % step_;
        while (capacity < n)
            capacity *= 2;
        return static_cast<int>(std::min<std::int64_t>(capacity, INT_MAX));
    }

    bool reallocate(int capacity)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Block<T> block(allocElements<T>(capacity));
        if (!block)
            return false;
        std::copy_n(data(), count_, block.get());
        data_ = std::move(block);
        capacity_ = capacity;
        return true;
    }

    int count_ = 0;
    int step_ = 0;
    int capacity_ = 0;
    Block<T> data_;
};

} // namespace KUtils
