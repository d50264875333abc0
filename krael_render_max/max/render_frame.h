#pragma once

#include "cache/load_result.h"
#include "cache/playback.h"
#include "maxsdk/interval.h"

class HostParameters;
class HostSimulator;

/// Makes the frame that the simulator shows at `t` its loader's current one, and warns of whatever went wrong.
CacheLoadResult loadRenderFrame(HostSimulator& simulator, TimeValue t);

/// The two halves of loadRenderFrame(), for a caller that reports some failures in a way of its own.
CacheLoadResult loadRenderFrameQuietly(HostSimulator& simulator, TimeValue t);
void showFrameLoadWarnings(HostSimulator& simulator, const CacheLoadResult& result);

CachePlaybackParams readPlaybackParams(const HostParameters& parameters, TimeValue t);
