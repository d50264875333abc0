// Registration, the build and the per-thread arrays. The queries are in box_tree_traversal.cpp.

#include "volume/box_tree/box_tree.h"

#include "cdrutils/string.h"
#include "kutils/file.h"
#include "kutils/numeric.h"
#include "kutils/obj_writer.h"
#include "volume/box_tree/box_tree_builder.h"
#include "volume/box_tree/wrapping_box.h"
#include "volume/volume_shader.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace BoxTree;

namespace {

constexpr int kMinResultLimit = 128;
constexpr int kMaxResultLimit = 8192;
constexpr int kHitsPerResult = 32; ///< The room a query has for candidates, of which it keeps the nearest.
constexpr int kMaxHitArraySize = 16384;

// The squares are summed in double, where the product of two int sizes cannot overflow. For
// example, a 100 x 200 x 200 grid has a diagonal of 300, which at a `rendstep` of 0.5 makes 600
// steps.
int diagonalInSteps(const VolumeShader& volume)
{
    const CDRUtils::Vec3i& size = volume.gridSize;
    const double diagonal = std::sqrt(double(size.x) * size.x + double(size.y) * size.y + double(size.z) * size.z);
    return KUtils::saturatingCast(float(diagonal) / volume.params.rendstep);
}

/// Adds the boxes that lie `levelsDown` >= 1 below `ref`.
void addBoxesOfLevel(KUtils::ObjWriter& writer, NodeRef ref, int levelsDown)
{
    // A node holds the boxes of its two children, so the last step down is taken from the parent.
    // A leaf above the wanted level adds nothing.
    for (int i = 0; i < 2 && !ref.isLeaf(); ++i) {
        if (levelsDown == 1)
            writer.addBox(ref.node().boxes[i]);
        else
            addBoxesOfLevel(writer, ref.node().children[i], levelsDown - 1);
    }
}

} // namespace

VolumeShaderBoxTree::~VolumeShaderBoxTree()
{
    clear();
}

void VolumeShaderBoxTree::addVolume(VolumeShader* volume, const KUtils::Box& worldBox)
{
    const KUtils::ScopedCriticalSection guard(lock);
    auto* primitive =
        new (std::nothrow) VolumeShaderWrappingBox(volume, worldBox, volume->getWorldToGridTransform(0.0f));
    // registerPrimitive() returns nothing, so a rise in this count is the only sign that
    // appendRecord() took the primitive over.
    const int64_t countBefore = primitiveCount;
    if (primitive)
        registerPrimitive(kNoIndex, primitive, &registration, int(countBefore));
    if (!primitive || primitiveCount == countBefore) {
        delete primitive;
        failed = true; // Better than a picture with a volume missing.
        return;
    }
    maxVolumeSteps = std::max(maxVolumeSteps, diagonalInSteps(*volume));
}

bool VolumeShaderBoxTree::appendRecord(VolumeShaderWrappingBox& primitive, void* handle)
{
    // An array that fails to grow loses its elements, and these own the primitives.
    if (registered.count() == registered.capacity()) {
        // The elements are copied to a second array and swapped in only once that is complete, so
        // a failure leaves `registered` as it was.
        CDRUtils::CdrArray<PrimitiveRecord> larger;
        if (!larger.reserve(registered.count() + 1) || !larger.appendAll(registered))
            return false;
        registered.swap(larger);
    }

    PrimitiveRecord record{.flags = 0, .primitive = &primitive, .handle = handle, .box = {}};
    primitive.getBBox(record.box);
    treeBox += record.box;
    ++primitiveCount;
    return registered.append(record);
}

bool VolumeShaderBoxTree::buildOnce()
{
    const KUtils::ScopedCriticalSection guard(lock);
    // Tested again under the lock, because another thread may have finished the build while this
    // one waited.
    if (built || failed)
        return built;

    // The order matters: preallocated hit lists and mailboxes take their sizes from
    // chooseLimits(), and the stacks take theirs from the depth that buildTree() finds.
    chooseLimits();
    if (!buildTree() || !allocateThreads()) {
        failed = true;
        // This takes `lock` a second time on the same thread, so the lock must be re-entrant.
        // `failed` survives it, so later calls give up at once until reset().
        clear();
        return false;
    }
    builtBox = treeBox;
    // Stored last: the release pairs with the acquire in build(), so a query that sees true
    // without locking also sees the finished tree.
    built.store(true, std::memory_order_release);
    return true;
}

void VolumeShaderBoxTree::chooseLimits()
{
    // Every step through a volume uses up one of the renderer's transparency levels.
    const int affordable = maxVolumeSteps > 0 ? stepBudget / maxVolumeSteps : 0;
    // With a budget of 100000, 200 steps and 1000 primitives, 500 hits are affordable and kept;
    // the hit array gets min(16000, 1001, 16384) = 1001 entries and the mailbox 16 words. A budget
    // of -1 gives 0 affordable, which the clamp raises to 128.
    const int64_t limit = std::min<int64_t>(std::clamp(affordable, kMinResultLimit, kMaxResultLimit), primitiveCount);
    resultLimit = int(limit);
    hitArraySize = int(std::min({limit * kHitsPerResult, primitiveCount + 1, int64_t{kMaxHitArraySize}}));
    mailboxWords = int(primitiveCount / 64 + 1);
}

bool VolumeShaderBoxTree::buildTree()
{
    if (registered.empty())
        return true;

    // The builder sorts `records` into leaf order. Leaves then refer to them by position and
    // `handleIndex` by address, so the array must not be reordered or grown afterwards.
    records = std::move(registered);
    const std::optional<Hierarchy> hierarchy = buildHierarchy(buildMethod, records, maxDepth, nodePool, mortonKeys);
    mortonKeys.clear();
    if (!hierarchy || !indexHandles())
        return false;

    root = hierarchy->root;
    depth = hierarchy->depth;
    if (debugPath)
        dumpObj(debugPath);
    return true;
}

bool VolumeShaderBoxTree::indexHandles()
{
    handleIndex.truncate(0);
    for (PrimitiveRecord& record : records) {
        if (record.handle && !handleIndex.append(&record))
            return false;
    }
    std::ranges::sort(handleIndex, {}, &PrimitiveRecord::handle);
    return true;
}

void VolumeShaderBoxTree::dumpObj(const char* path) const
{
    // A depth of 3 gives files 0 to 2. An empty tree has depth 0 and still gets file 0.
    for (int level = 0; level < std::max(depth, 1); ++level) {
        KUtils::ObjWriter writer(false, false);
        if (level == 0)
            writer.addBox(treeBox);
        else
            addBoxesOfLevel(writer, root, level);

        const auto fileName = CDRUtils::CdrString::formatted("%s_%d.obj", path, level);
        if (const KUtils::FilePtr file{KUtils::fopenUtf8(fileName.ptr(), "w")})
            writer.write(file.get());
    }
}

bool VolumeShaderBoxTree::allocateThreads()
{
    const int count = std::max(threadCount, 1);
    freeStacks();
    // Zeroed, because allocateStack() takes a null entry to mean that the thread has no stack yet.
    threadStacks = KUtils::allocZeroedElements<PendingNode*>(size_t(count));
    if (!threadStacks || !mailboxes.setExactSize(count) || !hitArrays.setExactSize(count))
        return false;
    threadStackCount = count;

    for (int thread = 0; preallocate && thread < count; ++thread) {
        if (!allocateStack(thread) || !allocateHitList(thread))
            return false;
    }
    return true;
}

VolumeShaderBoxTree::PendingNode* VolumeShaderBoxTree::allocateStack(int thread)
{
    // A descent leaves one sibling behind on each level at most.
    PendingNode*& stack = threadStacks[thread];
    if (!stack)
        stack = KUtils::allocElements<PendingNode>(size_t(depth) + 1);
    return stack;
}

bool VolumeShaderBoxTree::allocateHitList(int thread)
{
    // An empty tree has one hit's room too, because a null array tells its callers of a failure.
    HitArray& hits = hitArrays[thread];
    // `hits` is sized after the mailbox, so a non-empty hit array implies that both are ready.
    return !hits.empty() ||
           (mailboxes[thread].setExactSize(mailboxWords) && hits.setExactSize(std::max(hitArraySize, 1)));
}

VolumeShaderBoxTree::PendingNode* VolumeShaderBoxTree::arraysOf(int thread, bool withHitList)
{
    if (!build())
        return nullptr;

    // Each thread fills only its own entries, which is why no lock is needed here. An index beyond
    // the table ends like an exhausted memory.
    if (thread < threadStackCount) {
        PendingNode* stack = allocateStack(thread);
        if (stack && (!withHitList || allocateHitList(thread)))
            return stack;
    }
    failed = true;
    return nullptr;
}

void VolumeShaderBoxTree::freeNodes()
{
    for (CDRUtils::CdrArray<PrimitiveRecord>* list : {&records, &registered})
        list->clear();
    handleIndex.freeMem();
    mortonKeys.clear();
    nodePool.freeAll();
    primitiveCount = 0;
}

void VolumeShaderBoxTree::freeStacks()
{
    for (int thread = 0; thread < threadStackCount; ++thread)
        vfree(threadStacks[thread]);
    vfree(std::exchange(threadStacks, nullptr));
    threadStackCount = 0;
}

void VolumeShaderBoxTree::clear()
{
    const KUtils::ScopedCriticalSection guard(lock);
    built = false;
    enabled = false;

    // Both lists are walked, since clear() may come before the build has moved the records or
    // after. This must precede freeNodes(), which drops the pointers without deleting what they
    // point to.
    for (CDRUtils::CdrArray<PrimitiveRecord>* list : {&records, &registered}) {
        for (const PrimitiveRecord& record : *list)
            delete record.primitive;
    }
    freeNodes();
    freeStacks();
    mailboxes.clear();
    hitArrays.clear();

    root = {};
    depth = 0;
    treeBox = builtBox = KUtils::Box::empty();
}

void VolumeShaderBoxTree::reset()
{
    clear();
    failed = false;
    // addVolume() only ever raises this maximum, so a value left over would shrink the next
    // render's result limit.
    maxVolumeSteps = 0;
}
