#include "cache/ovr/open_file_set.h"

#include "kutils/lookup3.h"

#include <cstring>
#include <span>
#include <utility>

namespace {

constexpr float kMinLoad = 0.25f;
constexpr float kMaxLoad = 0.8f;

/// A table that is at least half full grows rather than widen its neighbourhoods beyond this.
constexpr uint32_t kWidestNeighborhood = 32;

uint32_t hashString(const char* path)
{
    return KUtils::lookup3(path, std::strlen(path));
}

} // namespace

bool OpenFileSet::insert(const char* path)
{
    if (uint32_t index; find(path, index))
        return false;
    if (load() > kMaxLoad && !rehash(2 * capacity_) && count_ + 1 >= capacity_)
        return false;

    place(path, true);
    ++count_;
    return true;
}

bool OpenFileSet::remove(const char* path)
{
    uint32_t index;
    if (!find(path, index))
        return false;

    slot(index) = nullptr;
    closeGap(index);
    --count_;
    if (load() < kMinLoad && capacity_ > kSmallestCapacity)
        rehash(capacity_ / 2);
    return true;
}

bool OpenFileSet::find(const char* path, uint32_t& index)
{
    index = hashString(path);
    for (uint32_t probed = 0; probed < neighborhood_ && slot(index); ++probed, ++index)
        if (std::strcmp(slot(index), path) == 0)
            return true;
    return false;
}

void OpenFileSet::place(const char* path, bool mayGrow)
{
    const uint32_t home = hashString(path);
    uint32_t distance = 0;
    while (slot(home + distance))
        ++distance;

    while (distance >= neighborhood_) {
        if (findFreeSlot(distance, home))
            continue;
        if (mayGrow && neighborhood_ >= kWidestNeighborhood && load() >= 0.5f && rehash(2 * capacity_))
            return place(path, mayGrow);
        neighborhood_ += kNeighborhoodStep;
    }
    slot(home + distance) = path;
}

/// Brings the free slot at `distance` nearer to `home`, by moving into it a path that stays within its neighbourhood.
bool OpenFileSet::findFreeSlot(uint32_t& distance, uint32_t home)
{
    const uint32_t freeSlot = home + distance;
    for (uint32_t back = neighborhood_ - 1; back > 0; --back) {
        const char*& candidate = slot(freeSlot - back);
        if (wrap(freeSlot - hashString(candidate)) < neighborhood_) {
            slot(freeSlot) = std::exchange(candidate, nullptr);
            distance -= back;
            return true;
        }
    }
    return false;
}

/// Moves back the paths that a search would no longer reach across the emptied slot.
void OpenFileSet::closeGap(uint32_t hole)
{
    for (uint32_t next = hole + 1; next - hole < neighborhood_ && slot(next); ++next) {
        if (wrap(next - hashString(slot(next))) >= next - hole) {
            slot(hole) = std::exchange(slot(next), nullptr);
            hole = next;
        }
    }
}

/// Keeps the present table when there is no memory for the new one.
bool OpenFileSet::rehash(uint32_t newCapacity)
{
    KUtils::Block<const char*> table;
    if (newCapacity > kSmallestCapacity) {
        table.reset(KUtils::allocZeroedElements<const char*>(newCapacity));
        if (!table)
            return false;
    }

    const auto oldSmall = std::exchange(smallTable_, {});
    const auto oldLarge = std::exchange(largeTable_, std::move(table));
    const std::span<const char* const> oldSlots(oldLarge ? oldLarge.get() : oldSmall.data(), capacity_);
    capacity_ = newCapacity;
    neighborhood_ = kNeighborhoodStep;
    for (const char* path : oldSlots)
        if (path)
            place(path, false);
    return true;
}
