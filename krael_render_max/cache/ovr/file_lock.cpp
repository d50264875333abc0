/*
 * Locks a cache file in two layers: a set of paths keeps out other threads of this module, and a
 * system lock on the file keeps out other processes. The path is claimed first and given back
 * last, after the file is closed.
 */
#include "cache/ovr/file_lock.h"

#include "cache/frame_data.h"
#include "cache/ovr/open_file_set.h"
#include "kutils/critical_section.h"

#include <io.h>

namespace {

/// Both halves of the length of a lock that covers the file however long it grows.
constexpr DWORD kWholeFile = 0xFFFFFFFF;

KUtils::CriticalSection openFilesLock(KUtils::CriticalSection::kNoSpin); // Never held while waiting.
OpenFileSet openFiles;

bool claimPath(const char* path)
{
    const KUtils::ScopedCriticalSection guard(openFilesLock);
    return openFiles.insert(path);
}

bool freePath(const char* path)
{
    const KUtils::ScopedCriticalSection guard(openFilesLock);
    return openFiles.remove(path);
}

HANDLE handleOf(std::FILE* file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

bool tryLock(std::FILE* file, bool exclusive)
{
    OVERLAPPED start{};
    const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
    return LockFileEx(handleOf(file), flags, 0, kWholeFile, kWholeFile, &start);
}

} // namespace

bool lockCacheFile(std::FILE* file, const char* path, bool exclusive, Patience patience)
{
    // Each layer has its own 30 attempts of 200 ms by default, so a call can wait about 6 s for
    // each, 12 s in all.
    if (!patience.retry([&] { return claimPath(path); }))
        return false;
    if (patience.retry([&] { return tryLock(file, exclusive); }))
        return true;
    freePath(path);
    return false;
}

bool unlockCacheFile(const CindraFrameData& frame, std::FILE* file, const char* path)
{
    // fflush() only hands the data to the system; the second call sends it on to the disk.
    if (frame.flushOnUnlock && std::fflush(file) == 0)
        FlushFileBuffers(handleOf(file));

    OVERLAPPED start{};
    const bool unlocked = UnlockFileEx(handleOf(file), 0, kWholeFile, kWholeFile, &start);
    const bool closed = std::fclose(file) == 0;
    // freePath() stands first so that a failed unlock or close cannot skip it.
    return freePath(path) && unlocked && closed;
}
