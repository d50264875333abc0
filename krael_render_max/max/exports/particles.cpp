/*
 * Creates, deletes and feeds particle shaders for the main plug-in; deletion happens here because
 * the library's `new` and `delete` use the renderer's heap.
 */
#include "max/exports/exports.h"
#include "max/particles/particle_frame.h"
#include "max/particles/particle_shader_max.h"

#include <new>

IParticleShader3dsMax* createParticleShaderKraelMax(INode* node, void* hostData, HostParticleShader* host)
{
    // A refused allocation gives null instead of throwing through the C interface.
    return new (std::nothrow) ParticleShaderKraelMax(node, hostData, *host);
}

void deleteParticleShaderKraelMax(IParticleShader3dsMax* shader)
{
    delete shader;
}

void atmosParticleBuildPerFrameData(HostParticleShader* host, TimeValue t)
{
    buildPerFrameData(*host, t);
}
