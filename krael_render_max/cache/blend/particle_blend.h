#pragma once

#include "cache/blend/blend_placement.h"
#include "cache/load_result.h"
#include "kutils/seeds.h"

#include <cstdint>

class CindraFrameData;

// Both methods give `blended`, which has no particles yet, one system for each name that the two frames share. A system
// without IDs stays empty; the result is then MissingParticleIds with the names of all such, and otherwise NewFrame.

/// Interpolates the particles that have the same ID in both frames. Those of one frame only appear or vanish one by one
/// as the weight grows, and move along their velocity; without velocities they are left out.
void blendParticleSystemsById(CacheLoadResult& result, CindraFrameData& a, CindraFrameData& b, CindraFrameData& blended,
                              float weight, const BlendPlacement& placement);

/// Keeps a share `weight` of the particles of `b` and the remaining share of those of `a`, unchanged.
void blendParticleSystemsByOrder(CacheLoadResult& result, CindraFrameData& a, CindraFrameData& b,
                                 CindraFrameData& blended, float weight);

/// A number in [0, 1] that decides from which weight on a particle is shown. It depends on the ID alone, so that no
/// particle flickers from one time to the next.
constexpr float particleSelectionValue(int64_t id)
{
    return KUtils::toUnitRange(KUtils::seedFromId(uint32_t(id)));
}
