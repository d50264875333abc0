/*
 * Answers ray queries on the box tree: whether a volume is crossed, or which ones, listed in
 * arrays that belong to the asking thread. Each search goes through traceRay, once or window by
 * window, which sets the open range, walks the tree and tells the ray server of the outcome.
 * Primitives answer through the shared Query, by closing its range or by filling its HitList. A
 * hit therefore means a volume found in a query for any hit, but a full list in a listing query.
 */
#include "volume/box_tree/box_tree.h"

#include "volume/box_tree/box_tree_query.h"
#include "volume/box_tree/ray_server.h"
#include "volume/box_tree/wrapping_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace BoxTree;
using KUtils::Vector;

namespace {

// The front-to-back search looks at one window of the ray after the other.
constexpr float kFirstWindowShare = 1.0f / 16;
// On a range of length 16 the windows are 1, 2.01, 4.04 and 8.12 long and reach 15.17, so a fifth
// one finishes it.
constexpr float kWindowGrowth = 2.01f;
constexpr float kMinWindow = 1e-6f;

Query makeQuery(const Vector& origin, const Vector& direction, float tNear, float tFar, int thread)
{
    Query query;
    query.origin = origin;
    query.direction = direction;
    query.start = KUtils::clampSafe(tNear, -KUtils::kLargeFloat, KUtils::kLargeFloat);
    query.end = KUtils::clampSafe(tFar, -KUtils::kLargeFloat, KUtils::kLargeFloat);
    query.world = GridRay::make(KUtils::Transform::identity(), origin, direction, query.start, query.end);
    // Negative thread numbers share the arrays of thread 0.
    query.thread = std::max(thread, 0);
    return query;
}

/// Takes the ray by value, to leave the caller's range as it is.
bool crosses(GridRay ray, const KUtils::Box& box, float& tNear)
{
    const bool crossed = clipLoosely(ray, box);
    tNear = ray.t;
    return crossed;
}

bool crosses(GridRay ray, const KUtils::Box& box)
{
    return clipLoosely(ray, box);
}

/// After a hit: a full list can take no more, and nothing behind an opaque volume matters.
bool endsSearch(const Query& query)
{
    if (query.hits)
        return true;
    const KUtils::Shadeable* shadeable = query.hitPrimitive->getShadeable();
    return shadeable && (shadeable->isOpaque() & 1) != 0;
}

} // namespace

VolumeShaderBoxTree::Hit* VolumeShaderBoxTree::findIntersected(int& count, const Vector& origin,
                                                               const Vector& direction, float tNear, float tFar,
                                                               int thread)
{
    return listHits(count, makeQuery(origin, direction, tNear, tFar, thread), &VolumeShaderBoxTree::searchAtOnce);
}

VolumeShaderBoxTree::Hit* VolumeShaderBoxTree::findNearestIntersected(int& count, const Vector& origin,
                                                                      const Vector& direction, float tNear, float tFar,
                                                                      int thread)
{
    return listHits(count, makeQuery(origin, direction, tNear, tFar, thread), &VolumeShaderBoxTree::searchFrontToBack);
}

bool VolumeShaderBoxTree::intersectAny(const Vector& origin, const Vector& direction, float tNear, float tFar,
                                       int thread)
{
    Query query = makeQuery(origin, direction, tNear, tFar, thread);
    PendingNode* stack = arraysOf(query.thread, false);
    return stack && traceRay(query, stack);
}

VolumeShaderBoxTree::Hit* VolumeShaderBoxTree::listHits(int& count, Query&& query, Search search)
{
    count = 0;
    PendingNode* stack = arraysOf(query.thread, true);
    if (!stack)
        return nullptr;

    HitArray& room = hitArrays[query.thread];
    // Takes the caller's range now, because searchFrontToBack overwrites query.start and query.end
    // with its windows. Its destructor reads the ids of the listed hits to clear the mailbox, so
    // the room must not be changed before then.
    HitList hits(room, mailboxes[query.thread], query.start, query.end);
    query.hits = &hits;
    // The search returns the index of the first hit that may still be given up. Hits that fit
    // within the limit are left in the order of their discovery, not sorted by distance.
    count = hits.keepNearest((this->*search)(query, stack), resultLimit);
    // The hits stay in the thread's own array, so the next listing query with the same thread
    // number overwrites them.
    return room.data();
}

int VolumeShaderBoxTree::searchAtOnce(Query& query, PendingNode* stack)
{
    traceRay(query, stack);
    return 0;
}

int VolumeShaderBoxTree::searchFrontToBack(Query& query, PendingNode* stack)
{
    GridRay inTree = query.world;
    inTree.narrowTo(builtBox);

    HitList& hits = *query.hits;
    int earlierHits = 0;
    // Starting slightly early lets a ray that merely touches the tree's box, with t equal to tEnd,
    // still get a window, as long as t is small enough for the step to register.
    float start = inTree.t - kMinWindow;
    float window = std::max((inTree.tEnd - inTree.t) * kFirstWindowShare, kMinWindow);
    while (start < inTree.tEnd && hits.count() < resultLimit) {
        earlierHits = hits.count();
        query.start = start;
        // Far from the origin a small window can vanish in rounding: floats near 1000 lie about
        // 6e-5 apart, so adding 1e-6 changes nothing. Going to the next float at least keeps the
        // search advancing. A window may overrun the caller's range, since hits are clipped to
        // that of the HitList.
        query.end = std::max(start + window, std::nextafter(start, inTree.tEnd));
        traceRay(query, stack);

        if (!hits.isFull()) {
            start = query.end;
            window *= kWindowGrowth;
        } else if (window > kMinWindow) {
            // The nearest may be among those that found no room. Try again, aiming at half of what is still wanted.
            const float share = 0.5f / float(hitArraySize - earlierHits) * float(resultLimit - earlierHits);
            // With 64 places, a limit of 16 and no earlier hits, the share is 0.5 / 64 * 16 =
            // 0.125, so the retry covers an eighth of the window from the same start.
            window = std::max(window * share, kMinWindow);
            // Also clears the mailbox bits of the dropped hits; otherwise the retry would take
            // them for listed and skip them.
            hits.truncate(earlierHits);
        }
    }
    // Hits from before the last window count as nearer and are kept. They are fewer than
    // resultLimit, as the loop's condition held when they were counted, which keepNearest relies
    // on.
    return earlierHits;
}

bool VolumeShaderBoxTree::traceRay(Query& query, PendingNode* stack)
{
    // Reset for every trace, because a query for any hit leaves this range beyond all boxes once
    // it has found something.
    query.world.t = query.start;
    query.world.tEnd = query.limit();
    const bool found =
        !root.isEmpty() && query.world.isFinite() && crosses(query.world, builtBox) && traverse(query, stack);
    if (!rayServer)
        return found;

    // The owner entered by the previous trace of this query is left before another is entered, so
    // a thread is in one at most.
    if (query.enteredOwner)
        rayServer->leave(query.thread, std::exchange(query.enteredOwner, nullptr));
    if (KUtils::GeometryGenerator* owner = found ? query.hitPrimitive->owner : nullptr; owner && owner->residency) {
        query.enteredOwner = owner;
        rayServer->enter(query.thread, owner);
    }
    return found;
}

bool VolumeShaderBoxTree::traverse(Query& query, PendingNode* const stack)
{
    bool found = false;
    PendingNode* top = stack;
    for (NodeRef ref = root;;) {
        if (ref.isLeaf()) {
            if (!visitLeaf(query, ref, found))
                return found;
        } else {
            const Node& node = ref.node();
            float tNear[2];
            const bool crossed[2] = {crosses(query.world, node.boxes[0], tNear[0]),
                                     crosses(query.world, node.boxes[1], tNear[1])};
            if (crossed[0] || crossed[1]) {
                const int nearer = crossed[0] && (!crossed[1] || tNear[0] < tNear[1]) ? 0 : 1;
                // Only the farther child waits, one for each level at most, so the depth of the
                // tree bounds the stack. On equal distances child 1 goes first.
                if (crossed[1 - nearer])
                    *top++ = {node.children[1 - nearer], tNear[1 - nearer]};
                ref = node.children[nearer];
                continue;
            }
        }

        do {
            if (top == stack)
                return found;
            --top;
        } while (top->tNear >= query.closest);
        ref = top->ref;
    }
}

/// Sets `found` at a hit, and returns whether the search is to go on.
bool VolumeShaderBoxTree::visitLeaf(Query& query, NodeRef leaf, bool& found)
{
    for (PrimitiveRecord& record : std::span(records).subspan(leaf.first(), leaf.count())) {
        // The box of a lone primitive was tested as that of the leaf.
        if ((leaf.count() == 1 || crosses(query.world, record.box)) && visitLeafPrimitive(query, record)) {
            found = true;
            if (endsSearch(query))
                return false;
        }
    }
    return true;
}

bool VolumeShaderBoxTree::visitLeafPrimitive(Query& query, PrimitiveRecord& record)
{
    const std::atomic_ref flags(record.flags);
    // Without a server or handle, or once the primitive is done, it is tested with no veto and no
    // notifications.
    if (!rayServer || !record.handle || flags.load(std::memory_order_relaxed) & PrimitiveRecord::kDone)
        return record.primitive->intersect(query) != KUtils::kNoHit;
    if (rayServer->veto(record.handle) != 0)
        return false;

    rayServer->begin(query.thread, record.handle);
    // The flag silences later tests only; this one has begun and still gets its `end`. Relaxed
    // order is enough, since the bit publishes no other data, but a thread that read the flags
    // earlier may notify once more.
    if (rayServer->keepsNotifying() == 0)
        flags.fetch_or(PrimitiveRecord::kDone, std::memory_order_relaxed);
    const bool hit = record.primitive->intersect(query) != KUtils::kNoHit;
    rayServer->end(query.thread, record.handle, BoxTreeRayServer::kEndOfTest);
    return hit;
}
