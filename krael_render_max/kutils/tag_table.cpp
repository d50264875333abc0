#include "kutils/tag_table.h"

#include "kutils/lookup3.h"
#include "kutils/memory.h"

#include <memory>

namespace KUtils {
namespace {

constexpr std::uint32_t kInitialCapacity = 16;
constexpr float kMaxLoad = 0.8f;

/// With a hop range this wide and a table this full, growing is better than widening the range again.
constexpr std::uint32_t kWideHopRange = 32;
constexpr float kCrowdedLoad = 0.5f;

std::uint32_t hashOf(MemoryTag tag)
{
    return lookup3(&tag, sizeof tag);
}

} // namespace

TagData* TagTable::find(MemoryTag tag) const
{
    if (size_ == 0)
        return nullptr;
    const std::uint32_t home = hashOf(tag);
    for (std::uint32_t distance = 0; distance < hopRange_; ++distance) {
        Entry& entry = entries_[wrap(home + distance)];
        if (!entry.occupied)
            break; // Nothing is ever removed, and the hole that a displacement leaves is filled at once.
        if (entry.tag == tag)
            return &entry.data;
    }
    return nullptr;
}

TagData* TagTable::findOrInsert(MemoryTag tag)
{
    if (TagData* data = find(tag))
        return data;

    Entry* entry = entries_.empty() || load() > kMaxLoad ? nullptr : place(tag, true);
    if (!entry) {
        if (!grow())
            return nullptr;
        entry = place(tag, false);
    }
    ++size_;
    return &entry->data;
}

void TagTable::merge(const TagTable& source)
{
    const ScopedDefaultAllocations unaccounted;
    source.forEach([this](MemoryTag tag, const TagData& data) {
        if (TagData* ours = findOrInsert(tag))
            *ours = data;
    });
}

void TagTable::clear()
{
    const ScopedDefaultAllocations unaccounted;
    release(std::exchange(entries_, {}));
    size_ = 0;
    hopRange_ = kHopStep;
}

bool TagTable::grow()
{
    const ScopedDefaultAllocations unaccounted;
    const std::uint32_t newCapacity = entries_.empty() ? kInitialCapacity : 2 * capacity();
    Entry* room = allocElements<Entry>(newCapacity);
    if (!room)
        return false;
    std::uninitialized_default_construct_n(room, newCapacity);

    const std::span<Entry> old = std::exchange(entries_, {room, newCapacity});
    hopRange_ = kHopStep;
    for (Entry& entry : old)
        if (entry.occupied)
            place(entry.tag, false)->data = std::move(entry.data);
    release(old);
    return true;
}

/// Claims an entry within the hop range of the tag's home. With `mayGiveUp`, null means: grow, and place it then.
TagTable::Entry* TagTable::place(MemoryTag tag, bool mayGiveUp)
{
    const std::uint32_t home = hashOf(tag);
    std::uint32_t distance = 0;
    while (entries_[wrap(home + distance)].occupied)
        ++distance;
    // Decided before anything moves, so that a growth that then fails finds the table without holes.
    if (mayGiveUp && distance >= hopRange_ && hopRange_ >= kWideHopRange && load() >= kCrowdedLoad)
        return nullptr;

    while (distance >= hopRange_)
        if (!displace(home, distance))
            hopRange_ += kHopStep;
    return &(entries_[wrap(home + distance)] = {tag, {}, true});
}

/// Brings the free entry at `distance` from `home` nearer, by moving into it an earlier entry that can bear the move.
bool TagTable::displace(std::uint32_t home, std::uint32_t& distance)
{
    const std::uint32_t free = wrap(home + distance);
    for (std::uint32_t back = hopRange_ - 1; back > 0; --back) {
        Entry& candidate = entries_[wrap(free - back)];
        if (wrap(free - hashOf(candidate.tag)) < hopRange_) {
            entries_[free] = std::exchange(candidate, {});
            distance -= back;
            return true;
        }
    }
    return false;
}

void TagTable::release(std::span<Entry> entries)
{
    std::ranges::destroy(entries);
    vfree(entries.data());
}

} // namespace KUtils
