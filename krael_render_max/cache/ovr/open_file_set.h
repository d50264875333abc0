#pragma once

#include "kutils/memory.h"

#include <array>
#include <cstdint>

/// A set of paths that it does not own, compared byte for byte. Not thread-safe.
///
/// Open addressing with neighbourhoods: every path lies less than `neighborhood_` slots after its home slot, with no
/// empty slot in between, so that a search is short even when the table is nearly full.
class OpenFileSet {
public:
    /// False when the path is there already, or when the table is full and memory has run out.
    bool insert(const char* path);

    /// False when the path is not there.
    bool remove(const char* path);

    uint32_t count() const { return count_; }
    uint32_t capacity() const { return capacity_; }

private:
    static constexpr uint32_t kSmallestCapacity = 16;
    static constexpr uint32_t kNeighborhoodStep = 4;

    /// Null when empty. Indices wrap around.
    const char*& slot(uint32_t index) { return (largeTable_ ? largeTable_.get() : smallTable_.data())[wrap(index)]; }
    uint32_t wrap(uint32_t index) const { return index & (capacity_ - 1); }
    float load() const { return float(count_) / float(capacity_); }

    bool find(const char* path, uint32_t& index);
    void place(const char* path, bool mayGrow);
    bool findFreeSlot(uint32_t& distance, uint32_t home);
    void closeGap(uint32_t hole);
    bool rehash(uint32_t newCapacity);

    std::array<const char*, kSmallestCapacity> smallTable_{}; ///< Spares the usual few files any allocation.
    KUtils::Block<const char*> largeTable_;
    uint32_t capacity_ = kSmallestCapacity; ///< A power of two.
    uint32_t count_ = 0;
    uint32_t neighborhood_ = kNeighborhoodStep;
};
