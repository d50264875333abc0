/*
 * Chooses a reader by file extension and does the bookkeeping around a load. loadFile() empties
 * the frame, passes it to the reader, directly or through importCacheInfo() for a header, and then
 * records time, file time and path. After a failure the path is empty and the file time 0.
 */
#include "cache/frame_import.h"

#include "cache/frame_data.h"
#include "cache/ovr/import_ovr.h"
#include "cache/readers/reader_import.h"
#include "cdrutils/frame_pattern.h"
#include "cdrutils/parallel.h"
#include "kutils/file.h"

namespace {

ImportResult importByExtension(const char* path, CindraFrameData& frame, const char* mapping, bool openWithoutWaiting,
                               bool headerOnly)
{
    const CDRUtils::CdrString extension = CDRUtils::getFileExtension(path);
    if (extension == "ovr") // A header describes the file's own channels.
        return ImportOvr(path, &frame, openWithoutWaiting, headerOnly, headerOnly ? nullptr : mapping);
    if (extension == "f3d")
        return importF3DFrame(path, &frame, mapping, headerOnly);
    if (extension == "vdb")
        return importVDBFrame(path, &frame, mapping, headerOnly, CDRUtils::getGlobalThreadManager());
    return ImportResult::CannotOpen;
}

} // namespace

ImportResult importCacheInfo(const char* path, CindraFrameData* frame, const char* mapping)
{
    // Headers are read without waiting, whatever openWithoutWaiting was given to loadFile().
    return frame ? importByExtension(path, *frame, mapping, true, true) : ImportResult::NoFrame;
}

ImportResult CindraFrameData::loadFile(const char* filePath, const char* channelMapping, double frameTime,
                                       bool openWithoutWaiting, bool headerOnly)
{
    clear();
    // clear() leaves this flag as it was, so a reused frame would otherwise carry over the
    // previous file's orientation.
    upAxisSwapped = false;

    ImportResult result = ImportResult::CannotOpen;
    if (filePath && *filePath)
        result = headerOnly ? importCacheInfo(filePath, this, channelMapping)
                            : importByExtension(filePath, *this, channelMapping, openWithoutWaiting, false);

    const bool loaded = result == ImportResult::Ok;
    // The flag is tested after the import because the file's contents decide it; the caller's time
    // only fills the gap.
    if (loaded && !flags.has(FrameFlag::HasOwnTime))
        params.time = frameTime;
    fileTime = loaded ? KUtils::getFileModTime(filePath) : 0;
    path.assign(loaded ? filePath : "");
    return result;
}
