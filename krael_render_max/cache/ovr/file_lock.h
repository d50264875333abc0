#pragma once

#include <windows.h>

#include <cstdio>

class CindraFrameData;

/// How long to wait for a file that somebody else is using.
struct Patience {
    int attempts = 30;
    DWORD pauseMilliseconds = 200;

    /// Calls `attempt` until it answers true, and says whether it ever did.
    template <class Attempt>
    bool retry(Attempt attempt) const
    {
        for (int i = 0; i < attempts; ++i) {
            if (attempt())
                return true;
            Sleep(pauseMilliseconds);
        }
        return false;
    }
};

/// Waits until no other thread of this module has `path` locked, and no other process has a conflicting lock on the
/// file, and locks both. `path` is compared as text and must live until unlockCacheFile().
bool lockCacheFile(std::FILE* file, const char* path, bool exclusive, Patience patience = {});

/// Unlocks and closes a locked file, flushing it first when the frame asks for that.
/// False when the system refused some of it; the file is closed and the path free even then.
bool unlockCacheFile(const CindraFrameData& frame, std::FILE* file, const char* path);
