#pragma once

#include "cdrutils/array.h"
#include "kutils/box.h"
#include "kutils/critical_section.h"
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
class VolumeShaderBoxTree {
public:
    using Hit = VolumeShaderBBoxIntersectEntry;

    // The owner's switches, to be set before the first query.
    std::atomic<bool> enabled{false}; ///< For the tree's users to test; clear() switches it off.
    BoxTree::BuildMethod buildMethod = BoxTree::BuildMethod::SurfaceArea;
    int maxDepth = 64;
    int threadCount = 1;
    int stepBudget = -1;             ///< The renderer's transparency levels; they bound the hits that a query keeps.
    bool preallocate = false;        ///< Size each thread's arrays with the build, not on its first query.
    const char* debugPath = nullptr; ///< When set, a build writes the boxes of level N to PATH_N.obj.
    BoxTreeRayServer* rayServer = nullptr;

    VolumeShaderBoxTree() = default;
    VolumeShaderBoxTree(const VolumeShaderBoxTree&) = delete;
    VolumeShaderBoxTree& operator=(const VolumeShaderBoxTree&) = delete;
    virtual ~VolumeShaderBoxTree();

    /// Registers a volume with its transform at time 0. It must outlive the next clear().
    void addVolume(VolumeShader* volume, const KUtils::Box& worldBox);

    /// Builds the tree unless that has been done. False when memory ran out, now or earlier.
    bool build() { return built_.load(std::memory_order_acquire) || buildOnce(); }

    /// Forgets the volumes and frees everything. No query may be running.
    void clear();

    /// As clear(), and forgets a failure too, so that the tree can serve another render.
    void reset();

    /// The volumes whose grid box the ray crosses between `tNear` and `tFar`, in no order; of more than resultLimit(),
    /// the nearest. The array is the thread's own and lasts until its next list query. Null, with no hits, after a
    /// failure.
    Hit* findIntersected(int& count, const KUtils::Vector& origin, const KUtils::Vector& direction, float tNear,
                         float tFar, int thread);

    /// The same, but searches front to back and stops when it has enough. Faster when a ray meets very many volumes.
    Hit* findNearestIntersected(int& count, const KUtils::Vector& origin, const KUtils::Vector& direction, float tNear,
                                float tFar, int thread);

    /// Whether the ray crosses any volume's grid box between `tNear` and `tFar`. False after a failure.
    bool intersectAny(const KUtils::Vector& origin, const KUtils::Vector& direction, float tNear, float tFar,
                      int thread);

    /// Memory ran out, so queries may miss volumes.
    bool hasFailed() const { return failed_.load(std::memory_order_relaxed); }

    /// The largest grid diagonal of the volumes, in render steps.
    int maxVolumeSteps() const { return maxVolumeSteps_; }

    // Known once the tree is built.
    int resultLimit() const { return resultLimit_; }
    int hitArraySize() const { return hitArraySize_; }
    int depth() const { return depth_; } ///< Of the deepest leaf; the root is at 1.

    /// The records that have a handle, sorted by it, for the owner to search.
    std::span<BoxTree::PrimitiveRecord* const> handleIndex() const
    {
        return {handleIndex_.begin(), handleIndex_.end()};
    }

protected:
    /// The owner's part of addVolume(), under the tree's lock: stores `id` and an owner object in the primitive, then
    /// answers with appendRecord().
    virtual bool registerPrimitive(VolumeShaderWrappingBox& primitive, int id) = 0;

    /// Takes the primitive over and counts it. False when memory runs out.
    bool appendRecord(VolumeShaderWrappingBox& primitive, void* handle);

private:
    /// A subtree that a ray has still to visit.
    struct PendingNode {
        BoxTree::NodeRef ref;
        float tNear;
    };

    struct ThreadArrays {
        CDRUtils::CdrArray<PendingNode> stack;
        CDRUtils::CdrArray<uint64_t, int, true> mailbox; ///< One bit per primitive: already in `hits`.
        CDRUtils::CdrArray<Hit, int, true> hits;
    };

    bool buildOnce();
    bool buildTree();
    bool indexHandles();
    void chooseLimits();
    void dumpObj(const char* path) const;

    bool allocateThreads();
    bool allocateStack(ThreadArrays& arrays) const;
    bool allocateHitList(ThreadArrays& arrays) const;
    ThreadArrays* arraysOf(int thread, bool withHitList);

    /// Fills the query's hit list, and returns how many hits at its head are known to be the nearest.
    using Search = int (VolumeShaderBoxTree::*)(BoxTree::Query&, ThreadArrays&);
    Hit* listHits(int& count, BoxTree::Query&& query, Search search);
    int searchAtOnce(BoxTree::Query& query, ThreadArrays& arrays);
    int searchFrontToBack(BoxTree::Query& query, ThreadArrays& arrays);

    bool traceRay(BoxTree::Query& query, ThreadArrays& arrays);
    bool traverse(BoxTree::Query& query, PendingNode* stack);
    bool visitLeaf(BoxTree::Query& query, BoxTree::NodeRef leaf, bool& found);
    bool visitLeafPrimitive(BoxTree::Query& query, BoxTree::PrimitiveRecord& record);

    KUtils::CriticalSection lock_; ///< Serialises registration and the build.
    std::atomic<bool> built_{false};
    std::atomic<bool> failed_{false};

    KUtils::Box treeBox_ = KUtils::Box::empty();
    KUtils::Box builtBox_ = KUtils::Box::empty(); ///< treeBox_ at the time of the build.
    int primitiveCount_ = 0;
    int maxVolumeSteps_ = 0;

    BoxTree::NodeRef root_;
    int depth_ = 0;
    BoxTree::BlockPool nodePool_;
    CDRUtils::CdrArray<BoxTree::PrimitiveRecord> registered_; ///< Waiting for the build.
    CDRUtils::CdrArray<BoxTree::PrimitiveRecord> records_;    ///< In the order of the leaves.
    CDRUtils::CdrArray<BoxTree::PrimitiveRecord*> handleIndex_;

    int resultLimit_ = 0;
    int hitArraySize_ = 0;
    CDRUtils::CdrArray<ThreadArrays> threads_;
};
