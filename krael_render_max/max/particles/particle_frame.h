#pragma once

#include "kutils/critical_section.h"
#include "maxsdk/interval.h"

class HostParticleShader;

// The two steps that ready a particle shader for a frame, in this order. No two of them run at once in a module.

/// Copies the object's settings into its shader: mode, colours, maps, liquid, cutter and glass. For a shader that
/// renders as an atmosphere, this is left to the main plug-in.
void prepareParticleRenderData(HostParticleShader& host, TimeValue t);

/// Collects the particles and builds their tree or their fog. When the user cancels, the render is aborted; when
/// memory runs out, the render log says so. Either way the shader is left without particles.
void buildPerFrameData(HostParticleShader& host, TimeValue t);

KUtils::CriticalSection& getParticlePreparationLock();
