#pragma once

#include "krael/allocator.h"
#include "kutils/shared_buffer.h"

#include <cstdint>
#include <span>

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

/// A hash table from memory tags to their data, shared with the renderer's allocator. Every tag lies within a short
/// "hop range" of its home slot. Not locked.
class TagTable {
public:
    TagTable() = default;
    TagTable(const TagTable&) = delete;
    TagTable& operator=(const TagTable&) = delete;
    ~TagTable() { clear(); }

    std::uint32_t size() const { return size_; }
    /// 0 until the first tag is entered.
    std::uint32_t capacity() const { return static_cast<std::uint32_t>(entries_.size()); }

    /// Null when the tag is absent.
    TagData* find(MemoryTag tag) const;
    /// Enters an absent tag without data. Null when out of memory.
    TagData* findOrInsert(MemoryTag tag);

    /// Shares the data of every tag in `source`, in place of what this table had for it.
    void merge(const TagTable& source);
    void clear();

    /// Calls `visit(MemoryTag, const TagData&)` for every tag.
    template <class Visit>
    void forEach(Visit visit) const
    {
        for (const Entry& entry : entries_)
            if (entry.occupied)
                visit(entry.tag, entry.data);
    }

private:
    struct Entry {
        MemoryTag tag = MemoryTag::None;
        TagData data;
        bool occupied = false;
    };

    static constexpr std::uint32_t kHopStep = 4;

    std::uint32_t wrap(std::uint32_t slot) const { return slot & (capacity() - 1); }
    float load() const { return static_cast<float>(size_) / static_cast<float>(capacity()); }

    bool grow();
    Entry* place(MemoryTag tag, bool mayGiveUp);
    bool displace(std::uint32_t home, std::uint32_t& distance);
    static void release(std::span<Entry> entries);

    std::span<Entry> entries_; ///< Owned; a power of two of them.
    std::uint32_t size_ = 0;
    std::uint32_t hopRange_ = kHopStep;
};

} // namespace KUtils
