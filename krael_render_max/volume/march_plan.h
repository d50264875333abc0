#pragma once

#include "volume/illuminator.h"

/// Decides once for a segment what would otherwise be asked at each of its steps: how long they are, which channels
/// they read, and how. `wantsAlbedo` adds the smoke's colour to a segment that otherwise needs only its opacity.
VolumeSegment::Plan planMarch(const VolumeShader& volume, const VolumeSegment& segment, ShadingFlags ray,
                              bool wantsAlbedo);
