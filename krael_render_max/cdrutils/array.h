#pragma once

#include "cdrutils/log.h"
#include "kutils/memory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

namespace CDRUtils {

/// The base of every array. It adds nothing to the layout; `B` is 1 everywhere and kept because modules built
/// elsewhere name the array type with it.
template <class T, class IndexT, int B>
struct CdrArrayBase {};

/// The growable array, for anything from a short list to a whole grid. It converts to std::span.
///
/// - Nothing throws. An operation that cannot get its memory returns false and leaves the array EMPTY.
/// - Elements are moved bitwise, so they must not point into themselves, nor be pointed to across a growth.
/// - New elements of a plain type are not initialised. With `Zeroed` a new block starts as zeros, but elements that
///   come back within the same block show their old values.
/// - The storage is on the renderer's heap, so an array made in one module may grow or die in another.
/// - Arguments may refer to the array's own elements.
///
/// The main plug-in and the reader libraries build against this layout (the table, data, count, capacity, growth
/// divisor) and these two virtual functions in this order, so neither may change.
template <class T, class IndexT = int, int Zeroed = 0, int B = 1>
class CdrArray : public CdrArrayBase<T, IndexT, B> {
public:
    using value_type = T;

    CdrArray() = default;
    /// A copy that cannot get its memory is empty; use assign() to be told.
    CdrArray(const CdrArray& other) { (void)assign(other); }
    CdrArray(CdrArray&& other) noexcept { swap(other); }
    virtual ~CdrArray() { clear(); }

    CdrArray& operator=(const CdrArray& other)
    {
        (void)assign(other);
        return *this;
    }
    CdrArray& operator=(CdrArray&& other) noexcept
    {
        CdrArray(std::move(other)).swap(*this);
        return *this;
    }

    /// The order of sort() and findSorted(): true when `a` belongs after `b`. By default all elements are equal.
    virtual bool compare(const T& /*a*/, const T& /*b*/) const { return false; }

    IndexT count() const { return count_; }
    IndexT capacity() const { return capacity_; }
    bool empty() const { return count_ == 0; }

    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](IndexT index) { return data_[index]; }
    const T& operator[](IndexT index) const { return data_[index]; }
    T& back() { return data_[count_ - 1]; }
    const T& back() const { return data_[count_ - 1]; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

    /// Makes room for `n` elements, and unless `exact` for a quarter more (at least 8).
    [[nodiscard]] bool reserve(IndexT n, bool exact = false)
    {
        if (!checkSize(n))
            return false;
        const IndexT target = exact ? n : withSlack(n);
        return target <= capacity_ || relocate(target, [](T*) {});
    }

    /// Sets the count. New elements are copies of `*fill`, or default-constructed. Storage grows as in reserve() and
    /// never shrinks. A negative `n` is logged and refused, with the array unchanged.
    [[nodiscard]] bool setSize(IndexT n, std::nullptr_t = nullptr, bool exact = false)
    {
        return resize(n, exact, [&](T* added) { std::uninitialized_default_construct_n(added, n - count_); });
    }
    [[nodiscard]] bool setSize(IndexT n, const T* fill, bool exact = false)
    {
        if (!fill)
            return setSize(n, nullptr, exact);
        return resize(n, exact, [&](T* added) { std::uninitialized_fill_n(added, n - count_, *fill); });
    }

    /// setSize without slack, for when the final size is known.
    [[nodiscard]] bool setExactSize(IndexT n) { return setSize(n, nullptr, true); }
    [[nodiscard]] bool setExactSize(IndexT n, const T& fill) { return setSize(n, &fill, true); }

    /// Replaces the elements with copies of `items`, in a block without slack.
    [[nodiscard]] bool assign(std::span<const T> items)
    {
        CdrArray copy;
        const bool copied = copy.appendCopies(items, true);
        swap(copy);
        return copied;
    }

    [[nodiscard]] bool append(const T& item) { return emplace(item) != nullptr; }
    [[nodiscard]] bool append(T&& item) { return emplace(std::move(item)) != nullptr; }
    /// Appends copies of `items`, which may be another array.
    [[nodiscard]] bool appendAll(std::span<const T> items) { return appendCopies(items, false); }

    /// Constructs an element from `args` at the end and returns it, or null.
    template <class... Args>
    [[nodiscard]] T* emplace(Args&&... args)
    {
        const auto construct = [&](T* added) { ::new (static_cast<void*>(added)) T(std::forward<Args>(args)...); };
        return hasIndicesFor(1) && resize(count_ + 1, false, construct) ? &back() : nullptr;
    }

    /// Puts `item` before the element at `index`, which may be count().
    [[nodiscard]] bool insert(IndexT index, T item)
    {
        if (!emplace(std::move(item)))
            return false;
        alignas(T) std::byte inserted[sizeof(T)];
        moveBits(inserted, &back(), 1);
        moveBits(data_ + index + 1, data_ + index, count_ - 1 - index);
        moveBits(data_ + index, inserted, 1);
        return true;
    }

    /// Takes out `n` elements from `index` on, or as many of them as exist. Without `keepOrder` the last elements
    /// fill the hole, which is faster.
    void remove(IndexT index, IndexT n = 1, bool keepOrder = true)
    {
        if (std::cmp_less(index, 0) || index >= count_ || std::cmp_less(n, 1))
            return;
        n = std::min<IndexT>(n, count_ - index);
        const IndexT behind = count_ - index - n;
        const IndexT moved = keepOrder ? behind : std::min(n, behind);
        std::destroy_n(data_ + index, n);
        moveBits(data_ + index, end() - moved, moved);
        count_ -= n;
    }

    /// Lowers the count to at most `n` and keeps the storage.
    void truncate(IndexT n)
    {
        n = std::clamp<IndexT>(n, 0, count_);
        std::destroy(data_ + n, end());
        count_ = n;
    }

    /// Destroys the elements and releases the storage.
    void clear()
    {
        truncate(0);
        vfree(std::exchange(data_, nullptr));
        capacity_ = 0;
    }

    void swap(CdrArray& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
        std::swap(growthDivisor_, other.growthDivisor_);
    }

    /// Orders the `n` elements from `start` by compare(); 0 means all to the end. `scratch` is room for `n` elements,
    /// or null. Not stable, and the order it gives equal elements decides which lights are packed together, so it
    /// must not change.
    void sort(IndexT start = 0, IndexT n = 0, T* scratch = nullptr)
    {
        if (n == 0)
            n = count_ - start;
        KUtils::Block<T> ownScratch;
        if (!scratch && n > kMaxExchangeSort) {
            const KUtils::DispensableMemory onlyFaster;
            ownScratch.reset(KUtils::allocElements<T>(n));
            scratch = ownScratch.get();
        }
        mergeSort(data_ + start, n, scratch);
    }

    /// In a sorted array, the index of the first element that does not belong before `item`.
    IndexT lowerBound(const T& item) const
    {
        return static_cast<IndexT>(
            std::partition_point(begin(), end(), [&](const T& element) { return compare(item, element); }) - begin());
    }

    /// In a sorted array, the index of an element that compares equal to `item`, or -1.
    std::make_signed_t<IndexT> findSorted(const T& item) const
    {
        const IndexT index = lowerBound(item);
        return index < count_ && !compare(data_[index], item) ? static_cast<std::make_signed_t<IndexT>>(index) : -1;
    }

private:
    static constexpr IndexT kMaxCount = std::numeric_limits<IndexT>::max();
    static constexpr IndexT kGrowthDivisor = 4; ///< What every constructor sets; nothing changes it.
    static constexpr IndexT kMinSlack = 8;
    static constexpr IndexT kMaxExchangeSort = 6;

    IndexT withSlack(IndexT n) const
    {
        return n + std::min<IndexT>(std::max<IndexT>(kMinSlack, n / growthDivisor_), kMaxCount - n);
    }

    static void moveBits(void* to, const void* from, IndexT n)
    {
        if (n > 0)
            std::memmove(to, from, static_cast<std::size_t>(n) * sizeof(T));
    }

    static bool refuseSize()
    {
        logMessage("[ERROR] CdrArray setSize() with a negative newsz!\n");
        return false;
    }
    static bool checkSize(IndexT n) { return std::cmp_greater_equal(n, 0) || refuseSize(); }
    bool hasIndicesFor(std::size_t more) const { return std::cmp_less_equal(more, kMaxCount - count_) || refuseSize(); }

    bool appendCopies(std::span<const T> items, bool exact)
    {
        const auto copy = [&](T* added) { std::uninitialized_copy(items.begin(), items.end(), added); };
        return hasIndicesFor(items.size()) && resize(count_ + static_cast<IndexT>(items.size()), exact, copy);
    }

    /// `constructAdded` is given the place of the first new element, and constructs all of them.
    template <class Construct>
    bool resize(IndexT n, bool exact, Construct constructAdded)
    {
        if (!checkSize(n))
            return false;
        if (n <= count_)
            truncate(n);
        else if (n <= capacity_)
            constructAdded(end());
        else if (!relocate(exact ? n : withSlack(n), constructAdded))
            return false;
        count_ = n;
        return true;
    }

    template <class Construct>
    bool relocate(IndexT capacity, Construct constructAdded)
    {
        KUtils::Block<T> block(Zeroed ? KUtils::allocZeroedElements<T>(capacity) : KUtils::allocElements<T>(capacity));
        if (!block) {
            clear();
            return false;
        }
        constructAdded(block.get() + count_); // First, because its source may be one of the old elements.
        moveBits(block.get(), data_, count_);
        vfree(std::exchange(data_, block.release()));
        capacity_ = capacity;
        return true;
    }

    void exchangeSort(T* items, IndexT n) const
    {
        const auto bytes = [&](IndexT index) { return reinterpret_cast<std::byte*>(items + index); };
        for (IndexT i = 0; i + 1 < n; ++i)
            for (IndexT j = i + 1; j < n; ++j)
                if (compare(items[i], items[j]))
                    std::swap_ranges(bytes(i), bytes(i + 1), bytes(j));
    }

    void mergeSort(T* items, IndexT n, T* scratch) const
    {
        if (n <= kMaxExchangeSort)
            return exchangeSort(items, n);

        const IndexT half = n / 2;
        mergeSort(items, half, scratch);
        mergeSort(items + half, n - half, scratch);
        if (scratch)
            merge(items, items + half, items + n, scratch);
        else
            mergeInPlace(items, items + half, items + n);
    }

    void merge(T* first, T* middle, T* last, T* scratch) const
    {
        T* left = first;
        T* right = middle;
        T* out = scratch;
        while (left != middle && right != last)
            moveBits(out++, compare(*left, *right) ? right++ : left++, 1);
        // What remains of the right half is in place already.
        moveBits(first + (out - scratch), left, static_cast<IndexT>(middle - left));
        moveBits(first, scratch, static_cast<IndexT>(out - scratch));
    }

    /// The same result as merge(), only slower, for when there is no memory for scratch room.
    void mergeInPlace(T* first, T* middle, T* last) const
    {
        if (first == middle || middle == last)
            return;
        T* pivot = first + (middle - first) / 2;
        T* split = std::partition_point(middle, last, [&](const T& item) { return compare(*pivot, item); });
        std::rotate(reinterpret_cast<std::byte*>(pivot), reinterpret_cast<std::byte*>(middle),
                    reinterpret_cast<std::byte*>(split));
        T* movedPivot = pivot + (split - middle);
        mergeInPlace(first, pivot, movedPivot);
        mergeInPlace(movedPivot + 1, split, last);
    }

    T* data_ = nullptr;
    IndexT count_ = 0;
    IndexT capacity_ = 0;
    IndexT growthDivisor_ = kGrowthDivisor; ///< Growth adds count / growthDivisor, and at least kMinSlack.
};

} // namespace CDRUtils
