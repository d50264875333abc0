#pragma once

#include "cdrutils/array.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

/// A bit array whose bits many threads may set and reset at once.
///
/// Every change is one interlocked operation on a 32-bit word. Reading takes no lock, and is meant for
/// the time after the pass that built the array has finished.
class LockedBitArray {
public:
    static constexpr int kWordShift = 5;
    static constexpr int kWordBits = 1 << kWordShift;

    /// Makes room for `count` bits, all clear. Without memory the array is left empty and the result is false.
    [[nodiscard]] bool resize(int64_t count)
    {
        clear();
        if (count < 0 || !words_.setExactSize(count / kWordBits + 1))
            return false;
        count_ = count;
        return true;
    }

    /// Frees the bits.
    void clear()
    {
        words_.clear();
        count_ = 0;
    }

    int64_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    /// Changes whenever the bits are allocated anew; for summaries that must know whether they still apply.
    const uint32_t* words() const { return words_.data(); }

    /// `index` must lie in [0, count()), here and below.
    bool test(int64_t index) const { return (words_[index >> kWordShift] & maskOf(index)) != 0; }
    void set(int64_t index) { wordOf(index).fetch_or(maskOf(index), std::memory_order_relaxed); }
    void reset(int64_t index) { wordOf(index).fetch_and(~maskOf(index), std::memory_order_relaxed); }

    /// Replaces the whole word that holds bit `index`. No other thread may be changing that word.
    void setWord(int64_t index, uint32_t bits) { words_[index >> kWordShift] = bits; }

    /// Whether every bit in [begin, end) is set; true when the range is empty. Both lie in [0, count()].
    bool allSet(int64_t begin, int64_t end) const
    {
        while (begin < end) {
            const int64_t word = begin >> kWordShift;
            const int64_t stop = std::min(end, (word + 1) << kWordShift);
            const int bits = int(stop - begin);
            const uint32_t mask = (bits == kWordBits ? ~0u : (1u << bits) - 1u) << (begin & (kWordBits - 1));
            if ((words_[word] & mask) != mask)
                return false;
            begin = stop;
        }
        return true;
    }

    /// Whether at least one bit is set.
    bool any() const
    {
        return std::any_of(words_.begin(), words_.end(), [](uint32_t word) { return word != 0; });
    }

private:
    static uint32_t maskOf(int64_t index) { return 1u << (index & (kWordBits - 1)); }
    std::atomic_ref<uint32_t> wordOf(int64_t index) { return std::atomic_ref(words_[index >> kWordShift]); }

    int64_t count_ = 0;
    CDRUtils::CdrArray<uint32_t, int64_t, true> words_;
    /// Always empty: the words change by interlocked operations. It holds the place of the lock words that a volume
    /// shader's layout keeps behind the bits, which other modules read.
    CDRUtils::CdrArray<std::atomic<int32_t>, int64_t> lockWords_;
};
