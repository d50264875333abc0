#pragma once

// What the two particle blends have in common.

#include "cache/frame_data.h"
#include "cache/load_result.h"

#include <algorithm>

/// Names `blended`, and tells whether `a` and `b` can be blended by their values of `channel`. When one of them has
/// particles but lacks the channel, the result takes `code` and the system's name is added to its message.
/// Systems of header-only frames give `blended` their mean count and nothing else.
bool checkBlendChannel(const CindraFramePartSys& a, const CindraFramePartSys& b, CindraFramePartSys& blended,
                       int channel, CacheLoadCode code, CacheLoadResult& result);

/// Sizes a channel of a blended system that has particles, and sets its mask bit. Logs a failure and returns null.
void* allocBlendedChannel(CindraFramePartSys& blended, int channel);

void logBlendedChannelFailure(int channel);

/// The decompressed values of a channel, or null.
template <class T>
const T* particleValues(CindraFramePartSys& system, int channel)
{
    return static_cast<const T*>(system.getChannelData(channel, true));
}

/// Gives `blended` a system for each one of `a` whose name `b` has too, and calls `blend(ofA, ofB, ofBlended)` for
/// those that have IDs.
template <class Blend>
void forEachSystemPair(CacheLoadResult& result, CindraFrameData& a, CindraFrameData& b, CindraFrameData& blended,
                       Blend&& blend)
{
    result.set(CacheLoadCode::NewFrame);

    const auto partnerOf = [&](CindraFramePartSys& system) { return b.findParticleSystem(system.getName()); };
    const int pairCount = int(std::count_if(a.particleSystems.begin(), a.particleSystems.end(), partnerOf));
    blended.setParticleSystemsCount(pairCount);
    if (blended.getAllParticleSystemsCount() != pairCount)
        return; // The array has logged the lack of memory; the grids may still be of use.

    CindraFramePartSys* next = blended.particleSystems.begin();
    for (CindraFramePartSys& ofA : a.particleSystems) {
        CindraFramePartSys* ofB = partnerOf(ofA);
        if (!ofB)
            continue;
        if (checkBlendChannel(ofA, *ofB, *next, ParticleChannels::Id, CacheLoadCode::MissingParticleIds, result))
            blend(ofA, *ofB, *next);
        ++next;
    }
}
