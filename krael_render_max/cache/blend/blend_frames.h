#pragma once

#include "cache/blend/blend_buffers.h"
#include "cache/blend/blend_method.h"
#include "cache/load_result.h"

class CindraFrameData;

/// Makes the new, empty frame `blended` a mix of `a` (at weight 0) and `b` (at weight 1), on the union of their grids.
///
/// Unless the result is BlendFailed, `blended` is registered and the caller holds the one reference to it; after a
/// failure it is still the caller's to delete. Valid `buffers` must come from an earlier blend of the same two frames;
/// they are left valid when a later one can use them.
void blendFrames(CacheLoadResult& result, CindraFrameData& a, CindraFrameData& b, CindraFrameData& blended,
                 float weight, BlendMethod method, BlendBuffers& buffers);
