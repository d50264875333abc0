/*
 * Imports a frame whose channels stay behind as held sparse grids, and also reports whether the
 * file gave the frame's time.
 */
#include "cache/readers/reader_api.h"
#include "export.h"
#include "host/readers/frame_import.h"

using namespace Readers;

extern "C" CINDRA_EXPORT CacheIO::ImportFrameVDBFn ImportFrameVDB;

int ImportFrameVDB(const char* path, CindraFrameData* frame, int* fileGaveTime, unsigned char headerOnly,
                   const CacheIO::GridMapping* mappings, int count, KUtils::ThreadManager* /*threadManager*/)
{
    *fileGaveTime = 0;
    // The flag is cleared beforehand because a throw skips the assignment below, so a failed
    // import leaves it 0.
    return resultOf(ImportResult::BrokenFile, ImportResult::VdbOutOfMemory, [&] {
        *fileGaveTime =
            importFrame(*openGridFile(path), *frame, {mappings, size_t(count)}, headerOnly, ChannelStorage::Held);
    });
}

/// The bridge insists on this export, but nothing here reads from streams.
extern "C" CINDRA_EXPORT int importFrameVDBFromStream()
{
    return int(ImportResult::CannotOpen);
}
