/*
 * Keeps a query's hits and its mailbox in step, so that a bit is set just while its primitive is
 * listed; id 70 is bit 6 of word 1.
 */
#include "volume/box_tree/box_tree_query.h"

#include "volume/box_tree/wrapping_box.h"

#include <algorithm>

namespace BoxTree {

void HitList::add(const Hit& hit)
{
    const int id = hit.wrappingBox->id;
    mailbox_[id >> 6] |= uint64_t{1} << (id & 63);
    room_[count_++] = hit;
}

void HitList::truncate(int count)
{
    while (count_ > count) {
        const int id = room_[--count_].wrappingBox->id;
        mailbox_[id >> 6] &= ~(uint64_t{1} << (id & 63));
    }
}

int HitList::keepNearest(int firstCandidate, int limit)
{
    if (count_ > limit) {
        const auto entersEarlier = [](const Hit& a, const Hit& b) { return a.ray.t < b.ray.t; };
        // Hits before `firstCandidate` stay put, and may not outnumber `limit`. With 3 of them, 10
        // hits and a limit of 5, the nearest two of the other seven survive.
        std::partial_sort(room_.begin() + firstCandidate, room_.begin() + limit, room_.begin() + count_, entersEarlier);
        truncate(limit);
    }
    return count_;
}

} // namespace BoxTree
