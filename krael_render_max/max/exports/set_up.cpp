/*
 * Forwards set-up, cache initialisation and release to the functions that do the work, so that the
 * exported C names stay apart from the bridge's globals and the cache's reader libraries, which
 * hold the state.
 */
#include "cache/readers/reader_libraries.h"
#include "max/bridge_globals.h"
#include "max/exports/exports.h"

void cdrKraelPassGlobals(HINSTANCE instance, HostGlobals* globals, FrameDataArray* frames, UIThreadRegistry* uiThreads)
{
    passGlobals(instance, globals, frames, uiThreads);
}

void cdrKraelInitKraelSpecificGlobals()
{
    initBridgeGlobals();
}

int cdrKraelInitCacheIO(int flags, const char* searchPaths, const char* suffix)
{
    return initCacheIO(flags, searchPaths, suffix);
}

void cdrKraelReleaseKraelSpecificGlobals()
{
    releaseBridgeGlobals();
}

RenderProgressHelper* getKraelProgressHelper()
{
    return getProgressHelper();
}
