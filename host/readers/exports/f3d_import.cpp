/*
 * Imports a frame into dense arrays that the frame owns, and turns whatever the import throws into
 * a code, with one of its own for exhausted memory.
 */
#include "cache/readers/reader_api.h"
#include "export.h"
#include "host/readers/frame_import.h"

using namespace Readers;

extern "C" CINDRA_EXPORT CacheIO::ImportFrameF3DFn ImportFrameF3D;

int ImportFrameF3D(const char* path, CindraFrameData* frame, unsigned char headerOnly,
                   const CacheIO::GridMapping* mappings, int count)
{
    return resultOf(ImportResult::F3dUnreadable, ImportResult::F3dOutOfMemory, [&] {
        importFrame(*openGridFile(path), *frame, {mappings, size_t(count)}, headerOnly, ChannelStorage::Dense);
    });
}
