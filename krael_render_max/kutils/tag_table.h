#pragma once

#include "krael/allocator.h"
#include "kutils/shared_buffer.h"

#include <cstdint>

namespace KUtils {

/// What the renderer's allocator has recorded under one tag. Only it knows what the bytes mean.
using TagData = SharedBuffer;

/// Keeps the calling thread's allocations out of the accounts, as they must be while the accounts are being changed.
class ScopedDefaultAllocations {
public:
    [[nodiscard]] ScopedDefaultAllocations() { vallocSetDefaultAllocations(true); }
    ScopedDefaultAllocations(const ScopedDefaultAllocations&) = delete;
    ScopedDefaultAllocations& operator=(const ScopedDefaultAllocations&) = delete;
    ~ScopedDefaultAllocations() { vallocSetDefaultAllocations(saved_); }

private:
    bool saved_ = vallocGetDefaultAllocationsEnable();
};

/// A hash table from memory tags to their data, shared with the renderer's allocator, which enters tags into a
/// thread's table itself: so the table and its entries have the renderer's layout, and a table is always set up
/// with its entries. Every tag lies within a short "hop range" of its home slot. Not locked.
class TagTable {
public:
    /// Set up for 10 tags at a load of at most 0.8; without memory it has no entries and sets itself up later.
    TagTable() { setUp(); }
    TagTable(const TagTable&) = delete;
    TagTable& operator=(const TagTable&) = delete;
    ~TagTable() { clear(); }

    std::uint32_t size() const { return size_; }
    std::uint32_t capacity() const { return capacity_; }

    /// The data of a tag; null when the tag is absent or has none.
    TagData find(MemoryTag tag) const;
    /// The slot of the tag, entering it without data when absent; `capacity()` when out of memory.
    std::uint32_t findOrInsert(MemoryTag tag);
    /// For a slot that `findOrInsert` gave.
    TagData dataAt(std::uint32_t slot) const { return TagData::share(entries_[slot].data); }
    void setDataAt(std::uint32_t slot, TagData data);

    /// Shares the data of every tag in `source`, in place of what this table had for it.
    void merge(const TagTable& source);
    /// Releases all data and the entries; the table then has no entries.
    void clear();
    /// Empties the table and sets it up again.
    void reset()
    {
        clear();
        setUp();
    }

    /// Calls `visit(MemoryTag, const TagData&)` for every tag.
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (std::uint32_t slot = 0; slot < capacity_; ++slot)
            if (!entries_[slot].empty)
                visit(MemoryTag(entries_[slot].tag), dataAt(slot));
    }

private:
#pragma pack(push, 1)
    /// 17 bytes. `data` holds one reference, or is null.
    struct Entry {
        std::uint64_t tag;
        TagData::Record* data;
        std::uint8_t empty; ///< 1 for an empty entry, 0 for an occupied one.
    };
#pragma pack(pop)

    static constexpr std::uint32_t kHopStep = 4;

    std::uint32_t wrap(std::uint32_t slot) const
    {
        return slot & (capacity_ - 1);
    }
    float load() const
    {
        return static_cast<float>(size_) / static_cast<float>(capacity_);
    }

    void setUp();
    static Entry* newEntries(std::uint32_t count);
    bool grow();
    Entry* place(MemoryTag tag, bool mayGiveUp);
    bool displace(std::uint32_t home, std::uint32_t& distance);
    static void release(Entry* entries, std::uint32_t count);

    Entry* entries_ = nullptr; ///< Owned; a power of two of them, `capacity_`.
    std::uint32_t capacity_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t hopRange_ = kHopStep;
    float minLoad_ = 0.0f; ///< Kept for the renderer, which may shrink a table; this library never does.
    float maxLoad_ = 0.0f;
    std::uint32_t expectedCount_ = 0;
};

} // namespace KUtils
