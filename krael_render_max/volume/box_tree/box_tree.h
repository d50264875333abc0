#pragma once

#include "cdrutils/array.h"
#include "kutils/box.h"
#include "kutils/critical_section.h"
#include "kutils/grow_array.h"
#include "volume/box_tree/box_tree_hit.h"
#include "volume/box_tree/box_tree_nodes.h"

#include <atomic>
#include <cstdint>
#include <span>

class BoxTreeRayServer;

namespace BoxTree {
struct Query;
} // namespace BoxTree

/// A bounding-volume tree over the volume instances of a render, so that a ray need not test each of them.
///
/// The main plug-in derives from it, sets the switches and resets it between renders. Volumes are added while the
/// render is set up; the first query builds the tree. Queries take no lock: each render thread passes its own index,
/// below `threadCount`, and works in arrays of its own.
///
/// The main plug-in is built elsewhere against this layout: it constructs the tree inside its own settings object and
/// reads and writes the fields by their place. So the fields keep their order, widths and types, public or not.
class VolumeShaderBoxTree {
public:
    using Hit = VolumeShaderBBoxIntersectEntry;
    using Mailbox = CDRUtils::CdrArray<uint64_t, int, 1, 1>; ///< One bit per primitive: already among the hits.
    using HitArray = CDRUtils::CdrArray<Hit, int, 1, 1>;

    VolumeShaderBoxTree() = default;
    VolumeShaderBoxTree(const VolumeShaderBoxTree&) = delete;
    VolumeShaderBoxTree& operator=(const VolumeShaderBoxTree&) = delete;
    virtual ~VolumeShaderBoxTree();

    /// Registers a volume with its transform at time 0. It must outlive the next clear().
    void addVolume(VolumeShader* volume, const KUtils::Box& worldBox);

    /// Builds the tree unless that has been done. False when memory ran out, now or earlier.
    bool build() { return built.load(std::memory_order_acquire) || buildOnce(); }

    /// Forgets the volumes and frees everything. No query may be running.
    void clear();

    /// As clear(), and forgets a failure too, so that the tree can serve another render.
    void reset();

    /// The volumes whose grid box the ray crosses between `tNear` and `tFar`, in no order; of more than
    /// getResultLimit(), the nearest. The array is the thread's own and lasts until its next list query. Null, with no
    /// hits, after a failure.
    Hit* findIntersected(int& count, const KUtils::Vector& origin, const KUtils::Vector& direction, float tNear,
                         float tFar, int thread);

    /// The same, but searches front to back and stops when it has enough. Faster when a ray meets very many volumes.
    Hit* findNearestIntersected(int& count, const KUtils::Vector& origin, const KUtils::Vector& direction, float tNear,
                                float tFar, int thread);

    /// Whether the ray crosses any volume's grid box between `tNear` and `tFar`. False after a failure.
    bool intersectAny(const KUtils::Vector& origin, const KUtils::Vector& direction, float tNear, float tFar,
                      int thread);

    /// Memory ran out, so queries may miss volumes.
    bool hasFailed() const { return failed.load(std::memory_order_relaxed); }

    /// The largest grid diagonal of the volumes, in render steps.
    int getMaxVolumeSteps() const { return maxVolumeSteps; }

    // Known once the tree is built.
    int getResultLimit() const { return resultLimit; }
    int getHitArraySize() const { return hitArraySize; }
    int getDepth() const { return depth; } ///< Of the deepest leaf; the root is at 1.

    /// The records that have a handle, sorted by it, for the owner to search.
    std::span<BoxTree::PrimitiveRecord* const> getHandleIndex() const
    {
        return {handleIndex.begin(), handleIndex.end()};
    }

protected:
    /// What addVolume() passes the registration for the index: a new primitive has none.
    static constexpr int kNoIndex = -1;

    /// The owner's part of addVolume(), under the tree's lock: stores `id` and an owner object in the primitive, then
    /// hands it to appendRecord(). `registration` is the address of the field of that name. The owner answers
    /// nothing: a primitive that appendRecord() did not count is deleted again.
    virtual void registerPrimitive(int index, VolumeShaderWrappingBox* primitive, void* registration, int id) = 0;

    /// Takes the primitive over and counts it. False when memory runs out.
    bool appendRecord(VolumeShaderWrappingBox& primitive, void* handle);

private:
    using PendingNode = BoxTree::PendingNode;

    bool buildOnce();
    bool buildTree();
    bool indexHandles();
    void chooseLimits();
    void dumpObj(const char* path) const;
    void freeNodes();
    void freeStacks();

    bool allocateThreads();
    PendingNode* allocateStack(int thread);
    bool allocateHitList(int thread);
    /// The thread's stack, once the tree is built and the thread has all that the query needs; else null.
    PendingNode* arraysOf(int thread, bool withHitList);

    /// Fills the query's hit list, and returns how many hits at its head are known to be the nearest.
    using Search = int (VolumeShaderBoxTree::*)(BoxTree::Query&, PendingNode*);
    Hit* listHits(int& count, BoxTree::Query&& query, Search search);
    int searchAtOnce(BoxTree::Query& query, PendingNode* stack);
    int searchFrontToBack(BoxTree::Query& query, PendingNode* stack);

    bool traceRay(BoxTree::Query& query, PendingNode* stack);
    bool traverse(BoxTree::Query& query, PendingNode* stack);
    bool visitLeaf(BoxTree::Query& query, BoxTree::NodeRef leaf, bool& found);
    bool visitLeafPrimitive(BoxTree::Query& query, BoxTree::PrimitiveRecord& record);

protected:
    KUtils::Box treeBox = KUtils::Box::empty(); ///< Of all registered primitives.
    BoxTree::NodeRef root;
    PendingNode** threadStacks = nullptr; ///< One traversal stack per thread, each made on the thread's first query.
    int32_t threadStackCount = 0;
    int32_t depth = 0;

public:
    int32_t maxDepth = 64;
    BoxTreeRayServer* rayServer = nullptr;

protected:
    int64_t primitiveCount = 0;
    BoxTree::BlockPool nodePool;
    CDRUtils::CdrArray<BoxTree::PrimitiveRecord> registered; ///< Waiting for the build.
    CDRUtils::CdrArray<BoxTree::PrimitiveRecord> records;    ///< In the order of the leaves.
    CDRUtils::CdrArray<uint64_t> mortonKeys;                 ///< Only while a build along the curve runs.
    KUtils::GrowArray<BoxTree::PrimitiveRecord*> handleIndex;

public:
    BoxTree::BuildMethod buildMethod = BoxTree::BuildMethod::SurfaceArea;
    const char* debugPath = nullptr; ///< When set, a build writes the boxes of level N to PATH_N.obj.
    void* registration = nullptr;    ///< The owner's, for its registration of primitives.

protected:
    KUtils::CriticalSection lock; ///< Serialises registration and the build.
    CDRUtils::CdrArray<Mailbox> mailboxes;
    int32_t mailboxWords = 0;

public:
    int32_t threadCount = 1;
    int32_t stepBudget = -1; ///< The renderer's transparency levels; they bound the hits that a query keeps.

protected:
    int32_t maxVolumeSteps = 0;
    int32_t resultLimit = 0;
    CDRUtils::CdrArray<HitArray> hitArrays;
    int32_t hitArraySize = 0;
    std::atomic<bool> built{false};

public:
    std::atomic<bool> enabled{false}; ///< For the tree's users to test; clear() switches it off.

protected:
    KUtils::Box builtBox = KUtils::Box::empty(); ///< treeBox at the time of the build.

public:
    bool preallocate = false; ///< Size each thread's arrays with the build, not on its first query.

protected:
    std::atomic<bool> failed{false};
};

// Threads share these flags, which the layout gives a byte each.
static_assert(sizeof(std::atomic<bool>) == 1 && alignof(std::atomic<bool>) == 1);
