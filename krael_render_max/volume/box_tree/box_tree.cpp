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

int diagonalInSteps(const VolumeShader& volume)
{
    const CDRUtils::Vec3i& size = volume.gridSize;
    const double diagonal = std::sqrt(double(size.x) * size.x + double(size.y) * size.y + double(size.z) * size.z);
    return KUtils::saturatingCast(float(diagonal) / volume.params.rendstep);
}

/// Adds the boxes that lie `levelsDown` >= 1 below `ref`.
void addBoxesOfLevel(KUtils::ObjWriter& writer, NodeRef ref, int levelsDown)
{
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
    const KUtils::ScopedCriticalSection guard(lock_);
    auto* primitive =
        new (std::nothrow) VolumeShaderWrappingBox(volume, worldBox, volume->getWorldToGridTransform(0.0f));
    if (!primitive || !registerPrimitive(*primitive, primitiveCount_)) {
        delete primitive;
        failed_ = true; // Better than a picture with a volume missing.
        return;
    }
    maxVolumeSteps_ = std::max(maxVolumeSteps_, diagonalInSteps(*volume));
}

bool VolumeShaderBoxTree::appendRecord(VolumeShaderWrappingBox& primitive, void* handle)
{
    // An array that fails to grow loses its elements, and these own the primitives.
    if (registered_.count() == registered_.capacity()) {
        CDRUtils::CdrArray<PrimitiveRecord> larger;
        if (!larger.reserve(registered_.count() + 1) || !larger.appendAll(registered_))
            return false;
        registered_.swap(larger);
    }

    PrimitiveRecord record{.done = false, .primitive = &primitive, .handle = handle, .box = {}};
    primitive.getBBox(record.box);
    treeBox_ += record.box;
    ++primitiveCount_;
    return registered_.append(record);
}

bool VolumeShaderBoxTree::buildOnce()
{
    const KUtils::ScopedCriticalSection guard(lock_);
    if (built_ || failed_)
        return built_;

    chooseLimits();
    if (!buildTree() || !allocateThreads()) {
        failed_ = true;
        clear();
        return false;
    }
    builtBox_ = treeBox_;
    built_.store(true, std::memory_order_release);
    return true;
}

void VolumeShaderBoxTree::chooseLimits()
{
    // Every step through a volume uses up one of the renderer's transparency levels.
    const int affordable = maxVolumeSteps_ > 0 ? stepBudget / maxVolumeSteps_ : 0;
    resultLimit_ = std::min(std::clamp(affordable, kMinResultLimit, kMaxResultLimit), primitiveCount_);
    hitArraySize_ = std::min({resultLimit_ * kHitsPerResult, primitiveCount_ + 1, kMaxHitArraySize});
}

bool VolumeShaderBoxTree::buildTree()
{
    if (registered_.empty())
        return true;

    records_ = std::move(registered_);
    const std::optional<Hierarchy> hierarchy = buildHierarchy(buildMethod, records_, maxDepth, nodePool_);
    if (!hierarchy || !indexHandles())
        return false;

    root_ = hierarchy->root;
    depth_ = hierarchy->depth;
    if (debugPath)
        dumpObj(debugPath);
    return true;
}

bool VolumeShaderBoxTree::indexHandles()
{
    for (PrimitiveRecord& record : records_) {
        if (record.handle && !handleIndex_.append(&record))
            return false;
    }
    std::ranges::sort(handleIndex_, {}, &PrimitiveRecord::handle);
    return true;
}

void VolumeShaderBoxTree::dumpObj(const char* path) const
{
    for (int level = 0; level < std::max(depth_, 1); ++level) {
        KUtils::ObjWriter writer(false, false);
        if (level == 0)
            writer.addBox(treeBox_);
        else
            addBoxesOfLevel(writer, root_, level);

        const auto fileName = CDRUtils::CdrString::formatted("%s_%d.obj", path, level);
        if (const KUtils::FilePtr file{KUtils::fopenUtf8(fileName.ptr(), "w")})
            writer.write(file.get());
    }
}

bool VolumeShaderBoxTree::allocateThreads()
{
    if (!threads_.setExactSize(std::max(threadCount, 1)))
        return false;
    return !preallocate ||
           std::ranges::all_of(threads_, [&](ThreadArrays& own) { return allocateStack(own) && allocateHitList(own); });
}

bool VolumeShaderBoxTree::allocateStack(ThreadArrays& arrays) const
{
    // A descent leaves one sibling behind on each level at most.
    return !arrays.stack.empty() || arrays.stack.setExactSize(depth_ + 1);
}

bool VolumeShaderBoxTree::allocateHitList(ThreadArrays& arrays) const
{
    // An empty tree has one hit's room too, because a null array tells its callers of a failure.
    return !arrays.hits.empty() || (arrays.mailbox.setExactSize(records_.count() / 64 + 1) &&
                                    arrays.hits.setExactSize(std::max(hitArraySize_, 1)));
}

VolumeShaderBoxTree::ThreadArrays* VolumeShaderBoxTree::arraysOf(int thread, bool withHitList)
{
    if (!build())
        return nullptr;

    if (thread < threads_.count()) {
        ThreadArrays& arrays = threads_[thread];
        if (allocateStack(arrays) && (!withHitList || allocateHitList(arrays)))
            return &arrays;
    }
    failed_ = true;
    return nullptr;
}

void VolumeShaderBoxTree::clear()
{
    const KUtils::ScopedCriticalSection guard(lock_);
    built_ = false;
    enabled = false;

    for (CDRUtils::CdrArray<PrimitiveRecord>* list : {&records_, &registered_}) {
        for (const PrimitiveRecord& record : *list)
            delete record.primitive;
        list->clear();
    }
    handleIndex_.clear();
    nodePool_.freeAll();
    threads_.clear();

    root_ = {};
    depth_ = 0;
    primitiveCount_ = 0;
    treeBox_ = builtBox_ = KUtils::Box::empty();
}

void VolumeShaderBoxTree::reset()
{
    clear();
    failed_ = false;
    maxVolumeSteps_ = 0;
}
