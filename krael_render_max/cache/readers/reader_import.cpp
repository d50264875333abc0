/*
 * Reads one cache frame through the bound F3D or OpenVDB reader entries. Both importers reset the
 * frame, check that the entries can import, parse the mapping string, call the library and hand
 * its result to one shared finishing step. That step removes a partial velocity and then sets
 * placeholder grid data. The entry tables must have been filled beforehand, or the result is
 * LibraryMissing.
 */
#include "cache/readers/reader_import.h"

#include "cache/frame_data.h"
#include "cache/readers/grid_mapping.h"
#include "cache/readers/reader_entries.h"
#include "cdrutils/log.h"

#include <algorithm>

using namespace CacheIO;

namespace {

ImportResult finishImport(CindraFrameData& frame, int libraryResult, ImportResult outOfMemory)
{
    // A non-zero library code is passed on as it is, and both finishing steps are skipped.
    if (libraryResult != 0)
        return ImportResult(libraryResult);
    frame.dropIncompleteVelocity();
    return frame.setPlaceholderGridData() ? ImportResult::Ok : outOfMemory;
}

bool hasHeldGrid(const CindraFrameData& frame)
{
    return std::ranges::any_of(frame.channels,
                               [](const auto& handle) { return handle.valid && handle.storage->isVDB; });
}

} // namespace

ImportResult importF3DFrame(const char* path, CindraFrameData* frame, const char* mapping, bool headerOnly)
{
    frame->reset(headerOnly);
    if (!f3dEntries.canImport())
        return ImportResult::LibraryMissing;

    GridMappings mappings;
    parseGridMappings(mapping, mappings);
    if (mappings.empty()) {
        CDRUtils::logMessage("Trying to import F3D files with no mappings specified!\n");
        return ImportResult::NoMappings;
    }

    const int result = f3dEntries.importFrame(path, frame, headerOnly, mappings.data(), mappings.count());
    return finishImport(*frame, result, ImportResult::F3dOutOfMemory);
}

ImportResult importVDBFrame(const char* path, CindraFrameData* frame, const char* mapping, bool headerOnly,
                            KUtils::ThreadManager* threadManager)
{
    frame->reset(headerOnly);
    if (!vdbEntries.canImport())
        return ImportResult::LibraryMissing;

    GridMappings mappings;
    parseGridMappings(mapping, mappings);

    int fileGaveTime = 0;
    const int result = vdbEntries.importFrame(path, frame, &fileGaveTime, headerOnly, mappings.data(), mappings.count(),
                                              threadManager);
    if (fileGaveTime)
        frame->flags.set(FrameFlag::HasOwnTime);

    // Held grids are later accessed through entries that are called without a null test, so a
    // frame with such a grid is given up when they cannot be served. This is checked before
    // `result` is looked at and so covers a failed import too.
    if (hasHeldGrid(*frame) && !vdbEntries.canServeHeldGrids()) {
        frame->reset(headerOnly);
        return ImportResult::LibraryMissing;
    }
    return finishImport(*frame, result, ImportResult::VdbOutOfMemory);
}

void CindraFrameData::dropIncompleteVelocity()
{
    using namespace GridChannels;
    constexpr int kComponents[] = {ChVelX, ChVelY, ChVelZ};
    // Velocity is kept only as a whole: if X and Y are present but Z passes neither test, all
    // three are dropped.
    if (std::ranges::all_of(kComponents,
                            [&](int channel) { return channels[channel].valid || hasGridChannel(channel); }))
        return;

    channelFlags &= ~kVelocityMask;
    for (const int channel : kComponents) {
        ChannelHandle& handle = channels[channel];
        // A component may have no storage, yet its handle must still become invalid.
        if (handle.storage)
            handle.storage->clear();
        handle.valid = false;
        handle.min = ChannelHandle::Storage::unknownMin();
        handle.max = ChannelHandle::Storage::unknownMax();
    }
}
