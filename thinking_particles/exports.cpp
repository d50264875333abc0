/*
 * Plain C entry points through which the main plug-in fetches the operators' descriptors,
 * registers them and hands over the frame loader.
 */
#include "thinking_particles/exports.h"

#include "thinking_particles/operators/birth.h"
#include "thinking_particles/operators/force.h"
#include "thinking_particles/operators/frame_access.h"
#include "thinking_particles/operators/sample.h"
#include "tpsdk/application.h"

#include <utility>

void getTPOperatorsClassDesc(ClassDesc2** birth, ClassDesc2** force, ClassDesc2** sample)
{
    *birth = &ThinkingParticleBirth::descriptor;
    *force = &ThinkingParticleForce::descriptor;
    *sample = &ThinkingParticleSample::descriptor;
}

bool isTPVersionSupported()
{
    constexpr std::pair kOldestSupported{6, 7};
    int major = 0, minor = 0, patch = 0, build = 0;
    TP_GetTPVersion(major, minor, patch, build);
    // Pairs compare the major number first: 7.0 passes although its minor number is below 7, while
    // 6.6 fails. Patch and build play no part.
    return std::pair{major, minor} >= kOldestSupported;
}

void registerTPOperators()
{
    ThinkingParticleBirth::descriptor.registerOnce();
    ThinkingParticleForce::descriptor.registerOnce();
    ThinkingParticleSample::descriptor.registerOnce();
}

void setFrameLoader(FrameLoader* loader)
{
    theFrameLoader = loader;
    // The epoch moves on with each call, even when the loader is the same as before.
    ++cachedFramesEpoch;
}

void releaseCachedFrames()
{
    dropCachedFrames();
}
