/*
 * Keeps plain values in one heap block, of which the first count_ slots are live. SetCount and
 * Insert reserve room before they change anything, and the constructors and Append are built on
 * Insert. Shrinking and deleting only lower the count and keep the block for later growth.
 */
#pragma once

#include "maxsdk/heap.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

/// A growable table of plain values on the application's heap, so any module may resize it.
/// A growth that fails answers false and leaves the table as it was.
template <class T>
class Tab {
    // Growth moves the items by reallocation, which runs no constructors or destructors.
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Tab() = default;
    // A constructor cannot report a failed allocation; the table is then empty.
    Tab(std::initializer_list<T> items) { Insert(0, static_cast<int>(items.size()), items.begin()); }
    Tab(const Tab& other) { Insert(0, other.count_, other.items_); }
    Tab(Tab&& other) noexcept { swap(other); }
    ~Tab() { MAX_free(items_); }

    // Taking `other` by value serves both copying and moving, and the old block is freed with it.
    // If making the copy failed, this table ends up empty.
    Tab& operator=(Tab other) noexcept
    {
        swap(other);
        return *this;
    }

    int Count() const { return count_; }
    T& operator[](int index) { return items_[index]; }
    const T& operator[](int index) const { return items_[index]; }
    T* begin() { return items_; }
    T* end() { return items_ + count_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + count_; }

    /// New items are value-initialised.
    bool SetCount(int count)
    {
        if (count < 0 || !reserve(count))
            return false;
        // Slots beyond the count may still hold values from before a shrink, so they are
        // overwritten too.
        if (count > count_)
            std::fill(items_ + count_, items_ + count, T{});
        count_ = count;
        return true;
    }

    /// `items` must not point into this table.
    bool Insert(int at, int count, const T* items)
    {
        if (at < 0 || at > count_ || count < 0 || !reserve(count_ + count))
            return false;
        // Works from the back because the ranges may overlap: inserting one item at 1 of 3 moves
        // index 2 to 3 before 1 to 2.
        std::copy_backward(items_ + at, items_ + count_, items_ + count_ + count);
        std::copy_n(items, count, items_ + at);
        count_ += count;
        return true;
    }

    // `item` is a copy, so an element of this same table may be appended even if the block moves.
    bool Append(T item) { return Insert(count_, 1, &item); }

    void Delete(int at, int count)
    {
        if (at < 0 || at >= count_ || count <= 0)
            return;
        // Deleting 10 items at 3 of 5 removes 2.
        count = std::min(count, count_ - at);
        std::copy(items_ + at + count, items_ + count_, items_ + at);
        count_ -= count;
    }

    /// The index of the first equal item, or -1.
    int Find(const T& item) const
    {
        const T* found = std::find(begin(), end(), item);
        return found == end() ? -1 : static_cast<int>(found - begin());
    }

private:
    bool reserve(int count)
    {
        if (count <= capacity_)
            return true;
        // Growing by half keeps repeated appends cheap: a full table of 8 goes to 12. From 0 or 1
        // the half is nothing, and `count` decides.
        const int capacity = std::max(count, capacity_ + capacity_ / 2);
        void* grown = MAX_realloc(items_, sizeof(T) * static_cast<size_t>(capacity));
        if (!grown)
            return false;
        items_ = static_cast<T*>(grown);
        capacity_ = capacity;
        return true;
    }

    void swap(Tab& other) noexcept
    {
        std::swap(items_, other.items_);
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
    }

    // Null until the first growth. 0 <= count_ <= capacity_ holds throughout.
    T* items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
};
