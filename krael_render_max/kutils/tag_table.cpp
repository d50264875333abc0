#include "kutils/tag_table.h"

#include "kutils/lookup3.h"
#include "kutils/memory.h"

namespace KUtils {
namespace {

// What the thread providers set their tables up with.
constexpr std::uint32_t kExpectedCount = 10;
constexpr float kMaxLoad = 0.8f;
constexpr float kMinLoad = 0.25f;

constexpr std::uint32_t kSmallestCapacity = 8;
/// The highest maximum load that a table accepts.
constexpr float kMaxLoadLimit = 0.85f;
/// The minimum load is at most this share of the maximum.
constexpr float kMinLoadShare = 0.4f;

/// With a hop range this wide and a table this full, growing is better than widening the range again.
constexpr std::uint32_t kWideHopRange = 32;
constexpr float kCrowdedLoad = 0.5f;

std::uint32_t hashOf(MemoryTag tag)
{
    return lookup3(&tag, sizeof tag);
}

} // namespace

void TagTable::setUp()
{
    expectedCount_ = kExpectedCount;
    maxLoad_ = std::min(kMaxLoad, kMaxLoadLimit);
    minLoad_ = std::min(kMinLoadShare * kMaxLoad, kMinLoad);
    hopRange_ = kHopStep;
    size_ = 0;
    std::uint32_t capacity = kSmallestCapacity;
    while (static_cast<float>(capacity) * maxLoad_ < static_cast<float>(expectedCount_))
        capacity *= 2;
    entries_ = newEntries(capacity);
    capacity_ = entries_ ? capacity : 0;
}

TagTable::Entry* TagTable::newEntries(std::uint32_t count)
{
    const ScopedDefaultAllocations unaccounted;
    Entry* entries = allocElements<Entry>(count);
    for (std::uint32_t i = 0; entries && i < count; ++i)
        entries[i] = {0, nullptr, 1};
    return entries;
}

TagData TagTable::find(MemoryTag tag) const
{
    if (size_ == 0)
        return {};
    const std::uint32_t home = hashOf(tag);
    for (std::uint32_t distance = 0; distance < hopRange_; ++distance) {
        const Entry& entry = entries_[wrap(home + distance)];
        if (entry.empty)
            break; // Nothing is ever removed, and the hole that a displacement leaves is filled at once.
        if (entry.tag == std::uint64_t(tag))
            return TagData::share(entry.data);
    }
    return {};
}

std::uint32_t TagTable::findOrInsert(MemoryTag tag)
{
    if (size_ > 0) {
        const std::uint32_t home = hashOf(tag);
        for (std::uint32_t distance = 0; distance < hopRange_; ++distance) {
            const std::uint32_t slot = wrap(home + distance);
            if (entries_[slot].empty)
                break;
            if (entries_[slot].tag == std::uint64_t(tag))
                return slot;
        }
    }

    if (!entries_)
        setUp();
    Entry* entry = !entries_ || load() > maxLoad_ ? nullptr : place(tag, true);
    if (!entry) {
        if (!grow())
            return capacity_;
        entry = place(tag, false);
    }
    ++size_;
    return static_cast<std::uint32_t>(entry - entries_);
}

void TagTable::setDataAt(std::uint32_t slot, TagData data)
{
    const TagData old = TagData::adopt(entries_[slot].data);
    entries_[slot].data = data.detach();
}

void TagTable::merge(const TagTable& source)
{
    const ScopedDefaultAllocations unaccounted;
    source.forEach([this](MemoryTag tag, const TagData& data) {
        const std::uint32_t slot = findOrInsert(tag);
        if (slot != capacity_)
            setDataAt(slot, data);
    });
}

void TagTable::clear()
{
    const ScopedDefaultAllocations unaccounted;
    release(std::exchange(entries_, nullptr), std::exchange(capacity_, 0));
    size_ = 0;
    hopRange_ = kHopStep;
}

bool TagTable::grow()
{
    const std::uint32_t newCapacity = entries_ ? 2 * capacity_ : kSmallestCapacity;
    Entry* const fresh = newEntries(newCapacity);
    if (!fresh)
        return false;

    Entry* const old = std::exchange(entries_, fresh);
    const std::uint32_t oldCapacity = std::exchange(capacity_, newCapacity);
    hopRange_ = kHopStep;
    for (std::uint32_t slot = 0; slot < oldCapacity; ++slot) {
        if (!old[slot].empty) {
            place(MemoryTag(old[slot].tag), false)->data = old[slot].data; // The reference moves.
            old[slot] = {0, nullptr, 1};
        }
    }
    release(old, oldCapacity);
    return true;
}

/// Claims an entry within the hop range of the tag's home. With `mayGiveUp`, null means: grow, and place it then.
TagTable::Entry* TagTable::place(MemoryTag tag, bool mayGiveUp)
{
    const std::uint32_t home = hashOf(tag);
    std::uint32_t distance = 0;
    while (!entries_[wrap(home + distance)].empty)
        ++distance;
    // Decided before anything moves, so that a growth that then fails finds the table without holes.
    if (mayGiveUp && distance >= hopRange_ && hopRange_ >= kWideHopRange && load() >= kCrowdedLoad)
        return nullptr;

    while (distance >= hopRange_)
        if (!displace(home, distance))
            hopRange_ += kHopStep;
    Entry& entry = entries_[wrap(home + distance)];
    entry = {std::uint64_t(tag), nullptr, 0};
    return &entry;
}

/// Brings the free entry at `distance` from `home` nearer, by moving into it an earlier entry that can bear the move.
bool TagTable::displace(std::uint32_t home, std::uint32_t& distance)
{
    const std::uint32_t free = wrap(home + distance);
    for (std::uint32_t back = hopRange_ - 1; back > 0; --back) {
        Entry& candidate = entries_[wrap(free - back)];
        if (wrap(free - hashOf(MemoryTag(candidate.tag))) < hopRange_) {
            entries_[free] = candidate; // The reference moves.
            candidate = {0, nullptr, 1};
            distance -= back;
            return true;
        }
    }
    return false;
}

void TagTable::release(Entry* entries, std::uint32_t count)
{
    for (std::uint32_t slot = 0; slot < count; ++slot)
        if (!entries[slot].empty)
            (void)TagData::adopt(entries[slot].data);
    vfree(entries);
}

} // namespace KUtils
