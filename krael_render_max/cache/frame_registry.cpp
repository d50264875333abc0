/*
 * Keeps the loaded frames in one array and hands out counted references to them, under one lock.
 * loadCacheFrame() turns a pattern and frame number into a path, takes a matching registered frame
 * if there is one, and otherwise reads the file into a new frame and registers it. A new frame
 * belongs to a unique_ptr until the registry has accepted it; from then on the release that brings
 * its count to 0 deletes it. The lock is taken again by nested calls, so it has to stay recursive.
 */
#include "cache/frame_registry.h"

#include "cache/channel_remap.h"
#include "cache/frame_data.h"
#include "cdrutils/enum_files.h"
#include "cdrutils/log.h"
#include "kutils/file.h"
#include "kutils/immortal.h"
#include "kutils/numeric.h"

#include <algorithm>
#include <cmath>

using CDRUtils::logMessage;
using KUtils::ScopedCriticalSection;

namespace {

FrameDataArray* hostRegistry = nullptr;

/// Never destroyed: by the time the module unloads, the threads and libraries that frames depend on may be gone.
FrameDataArray& ownRegistry()
{
    static KUtils::Immortal<FrameDataArray> registry;
    return registry.value;
}

void logReference(const char* change, const CindraFrameData& frame)
{
    logMessage("CindraFrameData refCount%s %08X %d, I:%d, %s\n", change, unsigned(reinterpret_cast<uintptr_t>(&frame)),
               frame.refCount, frame.flags.has(FrameFlag::HeaderOnly), frame.path.ptr());
}

/// An array that fails to grow drops its elements, so the registry grows in a copy.
bool appendKeepingOthers(FrameDataArray& registry, CindraFrameData* frame)
{
    if (registry.count() == registry.capacity()) {
        // A plain CdrArray on purpose: after the swap it holds the old list of pointers, and the
        // destructor of a FrameDataArray would delete those frames. If growing fails, the registry
        // has not been touched.
        CDRUtils::CdrArray<CindraFrameData*> larger;
        if (!larger.reserve(registry.count() + 1) || !larger.appendAll(registry))
            return false;
        registry.swap(larger);
    }
    return registry.append(frame);
}

/// Hands a new frame to the registry. Null, with the frame deleted, when that fails.
CindraFrameData* registerFrame(std::unique_ptr<CindraFrameData> frame)
{
    // The unique_ptr lets go only after the registry has accepted the frame; on null it still owns
    // the frame and deletes it on return.
    return acquireFrameData(frame.get(), true) ? frame.release() : nullptr;
}

// Looks for a registered frame that can serve the request and takes a reference within the same
// hold of the lock, so that no other thread can delete the frame between the two steps. A full
// frame serves a header-only request, but a header-only frame never serves a full one.
CindraFrameData* acquireLoadedFrame(const char* path, const CacheFileRequest& request)
{
    const int64_t fileTime = KUtils::getFileModTime(path);
    const ScopedCriticalSection guard(getFrameDataLock());
    for (CindraFrameData* frame : *getFrameDataArray()) {
        if (!frame->flags.has(FrameFlag::NotShareable) && frame->path == path && frame->mapping == request.mapping &&
            frame->fileTime == fileTime && (request.headerOnly || !frame->flags.has(FrameFlag::HeaderOnly)))
            return acquireFrameData(frame, false);
    }
    return nullptr;
}

// Expects `slot` to be null, since the last line judges success by it: a failed copy of the
// mapping and a failed registration both leave it null and are reported as lack of memory.
ImportResult readNewFrame(CindraFrameData*& slot, const char* path, const CacheFileRequest& request)
{
    std::unique_ptr<CindraFrameData> frame(new (std::nothrow) CindraFrameData);
    if (!frame)
        return ImportResult::OvrOutOfMemory;

    const ImportResult result =
        frame->loadFile(path, request.mapping, request.frame, request.openWithoutWaiting, request.headerOnly);
    if (result != ImportResult::Ok)
        return result;

    frame->flags.set(FrameFlag::NotShareable, request.notShareable); // Only now, as the readers reset the flags.
    if (frame->mapping.assign(request.mapping))
        slot = registerFrame(std::move(frame));
    return slot ? ImportResult::Ok : ImportResult::OvrOutOfMemory;
}

// For 5 x 4 x 10 cells of size 0.5, the scale is 2 and the offset (2, 2, 0), so object height 0 is
// grid height 0. Normalized, the scale is (5, 4, 10) and the offset (2, 2, 5), which takes z from
// -0.5..0.5 to 0..10.
KUtils::Transform emptyGridTransform(const KUtils::Vector& size, float cellSize, bool normalized)
{
    const KUtils::Vector scale = normalized ? size : KUtils::Vector(1.0f / cellSize);
    return {KUtils::Matrix::diagonal(scale),
            {std::floor(size.x * 0.5f), std::floor(size.y * 0.5f), normalized ? size.z * 0.5f : 0.0f}};
}

} // namespace

FrameDataArray::~FrameDataArray()
{
    for (int i = count() - 1; i >= 0; --i) {
        const CindraFrameData* frame = (*this)[i];
        logMessage("[WARNING] Cindra cache file not released %d ref:%d\n", frame->frameNumber, frame->refCount);
        delete frame;
    }
}

KUtils::CriticalSection& getFrameDataLock()
{
    static KUtils::Immortal<KUtils::CriticalSection> lock(KUtils::CriticalSection::kNoSpin);
    return lock.value;
}

// Belongs before the first frame is registered: nothing moves from one array to the other, and
// releaseFrameData() ignores frames that the current array does not hold.
void setFrameDataArray(FrameDataArray* registry)
{
    hostRegistry = registry;
}

FrameDataArray* getFrameDataArray()
{
    return hostRegistry ? hostRegistry : &ownRegistry();
}

CindraFrameData* acquireFrameData(CindraFrameData* frame, bool isNew)
{
    if (!frame)
        return nullptr;

    const ScopedCriticalSection guard(getFrameDataLock());
    FrameDataArray& registry = *getFrameDataArray();
    if (!isNew && std::ranges::find(registry, frame) != registry.end()) {
        ++frame->refCount;
        logReference("++", *frame);
        return frame;
    }

    // The count is set only once the frame is in the array, so a failure leaves the caller's frame
    // as it was.
    if (!appendKeepingOthers(registry, frame))
        return nullptr;
    frame->refCount = 1;
    logReference("=1", *frame);
    return frame;
}

void releaseFrameData(CindraFrameData* frame)
{
    if (!frame)
        return;

    const ScopedCriticalSection guard(getFrameDataLock());
    FrameDataArray& registry = *getFrameDataArray();
    const auto entry = std::ranges::find(registry, frame);
    if (entry == registry.end())
        return;

    --frame->refCount;
    logReference("--", *frame);
    if (frame->refCount > 0)
        return;

    // The array still holds the dead pointer until the next line, which the lock hides from other
    // threads. `entry` is only a position, so it outlives the frame.
    delete frame;
    registry.remove(int(entry - registry.begin()), 1, false);
    if (registry.empty())
        registry.clear(); // Or the module's own registry would keep its block beyond the unloading.
}

void releaseAndClear(CindraFrameData*& slot)
{
    // The slot is emptied before the release, so it never points to a deleted frame.
    releaseFrameData(std::exchange(slot, nullptr));
}

CDRUtils::CdrString findCacheFile(const char* pattern, int frame, bool exact)
{
    CindraEnum::EnumFiles files(frame, exact);
    files.enumerate(pattern, exact ? CindraEnum::EnumMode::RequestedFrame : CindraEnum::EnumMode::ExactName);
    // A member is not moved from implicitly on return, hence the explicit move.
    return std::move(files.bestPath);
}

ImportResult loadCacheFrame(CindraFrameData*& slot, const CacheFileRequest& request)
{
    // Kept because the slot is overwritten before the old reference is given back. If the search
    // finds the same frame, its count goes from 1 to 2 and back to 1, and the frame survives.
    CindraFrameData* const previous = slot;
    const CDRUtils::CdrString path = findCacheFile(request.pattern, request.frame, request.exact);
    slot = path.empty() || request.notShareable ? nullptr : acquireLoadedFrame(path.ptr(), request);

    // After the search, which may find this very frame, and before the read, so that two are never in memory at once.
    if (request.releasePrevious)
        releaseFrameData(previous);

    if (path.empty())
        return ImportResult::CannotOpen;
    return slot ? ImportResult::Ok : readNewFrame(slot, path.ptr(), request);
}

bool createEmptyFrameData(CindraFrameData*& slot, const KUtils::Vector& resolution, float cellSize, bool normalized)
{
    constexpr float kSmallestCell = 0.001f;
    // The old frame goes first, even when the size is then refused, so the slot is null after any
    // failure.
    releaseAndClear(slot);

    // Rounds to the nearest whole cell: 63.5 gives 64 and 0.4 gives 0, which the voxel count below
    // then rejects.
    const auto cells = [&](int axis) { return KUtils::saturatingCast(std::floor(resolution[axis] + 0.5f)); };
    const CDRUtils::Vec3i size{cells(0), cells(1), cells(2)};
    // Written as a negation so that a NaN cell size is refused too.
    if (!(cellSize >= kSmallestCell) || checkedVoxelCount(size) < 1)
        return false;

    std::unique_ptr<CindraFrameData> frame(new (std::nothrow) CindraFrameData);
    if (!frame)
        return false;
    frame->reset(false);
    frame->frameNumber = 0;
    frame->resolution = size;
    frame->gridTransform = emptyGridTransform(size.toVector(), cellSize, normalized);
    frame->flags.set(FrameFlag::NotShareable);
    frame->mapping = defaultGridMappings();

    slot = registerFrame(std::move(frame));
    return slot != nullptr;
}
