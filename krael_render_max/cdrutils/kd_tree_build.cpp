// Builds a CdrKDTree: the recursion, its threads and its progress. The rules of each split are in kd_tree_split.h.

#include "cdrutils/allocation.h"
#include "cdrutils/kd_tree.h"
#include "cdrutils/log.h"
#include "cdrutils/parallel.h"
#include "kutils/event.h"
#include "kutils/exception.h"
#include "kutils/thread_manager.h"

#include <atomic>
#include <bit>
#include <numeric>

namespace CDRUtils {

using KUtils::Box;
using KUtils::Transform;
using KUtils::Vector;

namespace {

constexpr int kNoThreads = -1;
/// Progress is counted down to this level, whose nodes are worth 1/256 of the build each.
constexpr int kProgressDepth = 8;
constexpr DWORD kReportIntervalMs = 50;

/// The division of one subtree, on a pooled thread.
template <class Work>
class MTDivide final : public KUtils::ThreadProcedure {
public:
    /// When no thread can be had, the work is done here and now.
    MTDivide(KUtils::ThreadManager& threads, Work work) : work_(work)
    {
        try {
            if (done_.isValid()) {
                threads.startThread(this, 0);
                started_ = true;
            }
        } catch (const KUtils::ExceptionMsg&) {
            // No thread to be had: the work is done on this one.
        }
        if (!started_)
            work_();
    }

    /// True once the work has finished, and no earlier than the thread has let go of this object.
    bool wait(DWORD milliseconds) { return !started_ || done_.wait(milliseconds); }

private:
    void run(int64_t) override
    {
        work_();
        done_.set();
    }

    const char* getName() const override { return "CdrKDTree::MTDivide"; }

    Work work_;
    KUtils::Event done_{KUtils::Event::Reset::Manual};
    bool started_ = false;
};

/// The deepest level whose children get a thread each, so that the level below has about one node per processor.
int threadDepthFor(int threadCount)
{
    return threadCount > 1 ? int(std::bit_width(unsigned(threadCount))) - 2 : kNoThreads;
}

Box intersection(const Box& a, const Box& b)
{
    return {maxPerAxis(a.pmin, b.pmin), minPerAxis(a.pmax, b.pmax)};
}

} // namespace

/// The state of one build. Whenever the division stops, every node is either divided or a leaf with all its items.
class CdrKDTree::Builder {
public:
    Builder(CdrKDTree& tree, bool threaded)
        : tree_(tree), threads_(threaded ? getGlobalThreadManager() : nullptr),
          threadDepth_(threads_ ? threadDepthFor(KUtils::getNumThreads()) : kNoThreads)
    {}

    /// False when memory ran out.
    bool run(int count)
    {
        if (count < 0 || !makeRoot(count))
            return false;
        switch (tree_.kind_) {
        case TreeKind::Boxes:
            return divideRoot<KDNode>(&CdrKDTree::getBBox);
        case TreeKind::MotionBlur:
            return divideRoot<MBNode>(&CdrKDTree::getStretch);
        case TreeKind::Points:
            return divideRoot<KDNode>(&CdrKDTree::getCenter);
        }
        return false;
    }

    bool isAborted() const { return aborted_; }

private:
    bool makeRoot(int count)
    {
        constexpr float kAllOfSpace = 1e20f;
        KDNode& root = tree_.root_;
        root.items = KUtils::allocElements<int32_t>(count);
        if (!root.items)
            return false;
        root.itemCount = count;
        std::iota(root.items, root.items + count, 0);
        root.ownsItems = tree_.kind_ != TreeKind::Points;
        if (!root.ownsItems)
            tree_.pointList_.reset(root.items);
        root.bounds = Box::around({}, kAllOfSpace);
        return true;
    }

    /// Gathers the geometry first, so that the division makes no virtual call, from any thread.
    template <class Node, class Item>
    bool divideRoot(Item (CdrKDTree::*describe)(int) const)
    {
        Node& root = tree_.root_;
        HeapArray<Item> geometry;
        if (!newArray(geometry, root.itemCount))
            return false;
        for (int item = 0; item < root.itemCount; ++item)
            geometry[item] = (tree_.*describe)(item);
        divide(root, geometry.get(), 0);
        return !outOfMemory_;
    }

    /// Divides boxes or oriented boxes. `geometry` is indexed by item number.
    template <class Node, class Item>
    void divide(Node& node, Item* geometry, int depth)
    {
        if (aborted_)
            return;
        const KDSplit::ItemList<Item> items = {node.itemList(), geometry};
        const KDSplit::Survey survey = KDSplit::survey(items);
        node.bounds = intersection(node.bounds, survey.bounds);
        const std::optional<KDSplit::Split> split = KDSplit::choose(items, survey, node.bounds.size());
        if (!split)
            return finishLeaf(depth);

        constexpr bool kMotionBlur = std::is_same_v<Node, MBNode>;
        Node* const children = pool<Node>().alloc();
        if (!children)
            return failAllocation(kMotionBlur ? "DivideMB 2" : "Divide 2");
        for (int side = 0; side < 2; ++side) {
            children[side].items = KUtils::allocElements<int32_t>(split->counts[side]);
            if (!children[side].items)
                return failAllocation(kMotionBlur ? "DivideMB 3" : "Divide 3");
            children[side].itemCount = split->counts[side];
        }
        KDSplit::distribute(items, survey, *split, children[0].items, children[1].items);

        if constexpr (kMotionBlur) {
            node.planePoint = survey.meanPoint();
            node.planeNormal = split->normal;
        }
        attachChildren(node, children, split->axis, survey);
        divideChildren(node, geometry, depth);
    }

    /// Divides points. `points` runs parallel to the tree's item list and is reordered with it, so that every pass
    /// reads memory in sequence.
    void divide(KDNode& node, Vector* points, int depth)
    {
        if (aborted_)
            return;
        const std::span<Vector> own(points + (node.items - tree_.pointList_.get()), size_t(node.itemCount));
        const KDSplit::Survey survey = KDSplit::survey(own);
        node.bounds = survey.bounds;
        const std::optional<int> axis = KDSplit::choosePointAxis(node.itemCount, node.bounds);
        if (!axis)
            return finishLeaf(depth);

        const int below = KDSplit::partition(own, node.items, *axis, survey.mean[*axis]);
        if (below == 0 || below == node.itemCount)
            return logMessage("#error in tree division n:%d \n", node.itemCount);

        KDNode* const children = tree_.kdPool_.alloc();
        if (!children)
            return failAllocation("DivideP");
        children[0].items = node.items;
        children[0].itemCount = below;
        children[1].items = node.items + below;
        children[1].itemCount = node.itemCount - below;
        children[0].ownsItems = children[1].ownsItems = false;

        attachChildren(node, children, *axis, survey);
        divideChildren(node, points, depth);
    }

    /// Turns a leaf into the parent of two filled leaves, and gives each its part of the cell.
    template <class Node>
    static void attachChildren(Node& node, Node* children, int axis, const KDSplit::Survey& survey)
    {
        node.makeEmptyLeaf();
        node.children = children;
        node.axis = uint8_t(axis);
        children[0].bounds = children[1].bounds = node.bounds;
        if (axis != KDSplit::kPlane)
            node.split = children[0].bounds.pmax[axis] = children[1].bounds.pmin[axis] = float(survey.mean[axis]);
    }

    template <class Node, class Item>
    void divideChildren(Node& node, Item* geometry, int depth)
    {
        if (depth == kProgressDepth)
            addProgress(kProgressScale >> depth);

        const auto division = [&](int side) {
            return [this, &child = node.child(side), geometry, depth] { divide(child, geometry, depth + 1); };
        };
        if (depth > threadDepth_) {
            division(0)();
            division(1)();
            return;
        }

        MTDivide left(*threads_, division(0));
        MTDivide right(*threads_, division(1));
        // The root waits on the thread that called build(), the only one that may report.
        const DWORD slice = depth == 0 ? kReportIntervalMs : INFINITE;
        while (!left.wait(slice) || !right.wait(slice))
            report();
    }

    void finishLeaf(int depth)
    {
        if (depth <= kProgressDepth)
            addProgress(kProgressScale >> depth);
    }

    void addProgress(int amount)
    {
        progress_ += amount;
        if (threadDepth_ == kNoThreads)
            report();
    }

    void report()
    {
        if (!aborted_ && tree_.reportProgress(progress_))
            aborted_ = true;
    }

    void failAllocation(const char* place)
    {
        outOfMemory_ = true;
        aborted_ = true;
        logMessage("#Out of memory in CdrKDTree::KDNode::%s\n", place);
    }

    template <class Node>
    NodePool<Node>& pool()
    {
        if constexpr (std::is_same_v<Node, MBNode>)
            return tree_.mbPool_;
        else
            return tree_.kdPool_;
    }

    CdrKDTree& tree_;
    KUtils::ThreadManager* const threads_;
    const int threadDepth_;
    std::atomic<int> progress_ = 0;
    std::atomic<bool> aborted_ = false;
    std::atomic<bool> outOfMemory_ = false;
};

bool CdrKDTree::build(int count, bool motionBlur, bool threaded, bool points)
{
    constexpr float kRootMargin = 1e-5f; // Of the diagonal.
    clear();
    kind_ = motionBlur ? TreeKind::MotionBlur : points ? TreeKind::Points : TreeKind::Boxes;

    Builder builder(*this, threaded);
    if (!builder.run(count)) {
        clear();
        return false;
    }
    if (count > 0)
        root_.bounds = root_.bounds.widened(kRootMargin * root_.bounds.size().length());
    built_ = true;
    aborted_ = builder.isAborted();
    return true;
}

} // namespace CDRUtils
