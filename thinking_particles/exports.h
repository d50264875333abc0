// What thinking_particles_cdr offers the main plug-in. None of it may run while an operator calculates.
#pragma once

#include "export.h"

class ClassDesc2;
class FrameLoader;

extern "C" {

CINDRA_EXPORT void getTPOperatorsClassDesc(ClassDesc2** birth, ClassDesc2** force, ClassDesc2** sample);

/// True from Thinking Particles 6.7 on.
CINDRA_EXPORT bool isTPVersionSupported();

/// Makes the operators known to Thinking Particles, once. Call it again if that had not started yet.
CINDRA_EXPORT void registerTPOperators();

/// Without a loader the operators do nothing. Call `releaseCachedFrames` before taking a loader away.
CINDRA_EXPORT void setFrameLoader(FrameLoader* loader);

/// Gives the frames that the operators hold back to the loader.
CINDRA_EXPORT void releaseCachedFrames();
}
