#pragma once

#include "cache/load_result.h"
#include "cache/playback.h"
#include "maxsdk/interval.h"

class HostParameters;
class HostSimulator;

/// What the render integration notes on each load of a simulator's frame. The simulator and its loader are the main
/// plug-in's, sized by its own definitions, so each module that loads keeps these in state of its own.
struct RenderFrameNotes {
    TimeValue requestedTime = kNoCacheTime; ///< The scene time of the latest load.
    TimeValue lastShownTime = kNoCacheTime; ///< Forgotten when the frame is replaced or lost.
    int loadTime = 0;                       ///< The performance counter when the frame last changed.
    bool loadedShortOfMemory = false;       ///< The latest load was refused memory, so it may be incomplete.
};

/// Makes the frame that the simulator shows at `t` its loader's current one, and warns of whatever went wrong.
/// `notes` are the caller's own on this simulator, kept from one load to the next.
CacheLoadResult loadRenderFrame(HostSimulator& simulator, RenderFrameNotes& notes, TimeValue t);

CachePlaybackParams readPlaybackParams(const HostParameters& parameters, TimeValue t);
