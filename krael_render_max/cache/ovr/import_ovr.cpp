/*
 * Reads one .ovr file into a frame: resets the frame, opens the file, takes a shared lock, and
 * lets the reader fill the frame. Exceptions from the reader end here and become result codes.
 */
#include "cache/ovr/import_ovr.h"

#include "cache/channel_remap.h"
#include "cache/frame_data.h"
#include "cache/ovr/file_lock.h"
#include "cache/ovr/ovr_reader.h"
#include "cdrutils/log.h"
#include "kutils/file.h"
#include "kutils/scope_exit.h"

#include <cerrno>
#include <new>

namespace {

KUtils::FilePtr openCacheFile(const char* path, bool withoutWaiting)
{
    KUtils::FilePtr file;
    // True ends the attempts, whether or not the file is open. Only EINVAL is worth waiting for,
    // so a missing file gives up at once; errno is cleared first lest an older value cause a
    // retry.
    Patience().retry([&] {
        errno = 0;
        file.reset(KUtils::fopenUtf8(path, "rb"));
        return file || withoutWaiting || errno != EINVAL;
    });
    return file;
}

ImportResult readLockedFile(std::FILE* file, const char* path, CindraFrameData& frame)
{
    try {
        return Ovr::Reader(file, frame).readFrame();
    } catch (const Ovr::IOErrException&) {
        CDRUtils::logMessage("ImportOvr broken file. File is: %s\n", path);
    } catch (const std::bad_alloc&) {
        CDRUtils::logMessage("ImportOvr bad memory allocation. File is: %s\n", path);
    } catch (const Ovr::AbortException&) {
        // Not a fault of the file, so the loader does not remember it as one, and reads the frame again when asked.
        CDRUtils::logMessage("ImportOvr aborted. File is: %s\n", path);
        frame.freePackedGridData();
        return ImportResult::CannotOpen;
    }
    frame.freePackedGridData();
    return ImportResult::BrokenFile;
}

ImportResult readFile(const char* path, CindraFrameData& frame, bool openWithoutWaiting)
{
    KUtils::FilePtr file = openCacheFile(path, openWithoutWaiting);
    // The lock is shared, so several processes can read at once. `openWithoutWaiting` does not
    // shorten the wait for it.
    if (!file || !lockCacheFile(file.get(), path, false))
        return ImportResult::CannotOpen;

    // Unlocking also closes the file, so the pointer gives it up here; otherwise it would be
    // closed twice.
    const KUtils::ScopeExit unlock([&] { unlockCacheFile(frame, file.release(), path); });
    return readLockedFile(file.get(), path, frame);
}

} // namespace

ImportResult ImportOvr(const char* path, CindraFrameData* frame, bool openWithoutWaiting, bool headerOnly,
                       const char* mapping)
{
    frame->reset(headerOnly);
    parseChannelRemap(mapping, frame->channelRemap);
    frame->freePackedGridData();
    frame->frameNumber = 0;
    if (!path || !*path)
        return ImportResult::CannotOpen;

    if (const ImportResult result = readFile(path, *frame, openWithoutWaiting); result != ImportResult::Ok)
        return result;

    frame->flags.set(FrameFlag::HasOwnTime);
    // A header-only frame also needs its placeholder grid data, and counts as out of memory when
    // that fails.
    return !headerOnly || frame->setPlaceholderGridData() ? ImportResult::Ok : ImportResult::OvrOutOfMemory;
}
