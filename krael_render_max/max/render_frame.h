#pragma once

#include "cache/load_result.h"
#include "cache/playback.h"
#include "maxsdk/interval.h"

class HostParameters;
class HostSimulator;

/// Makes the frame that the simulator shows at `t` its loader's current one, and warns of whatever went wrong.
CacheLoadResult loadRenderFrame(HostSimulator& simulator, TimeValue t);

CachePlaybackParams readPlaybackParams(const HostParameters& parameters, TimeValue t);
