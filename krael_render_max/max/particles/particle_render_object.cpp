/*
 * Links a particle shader to the renderer's calls: the shader gets the renderer and its per-thread
 * pools when a render begins, builds its particles at each frame, and gives everything up at the
 * end. The render object owns the single instance through which this happens.
 */
#include "max/particles/particle_render_object.h"

#include "krael/core.h"
#include "max/main_plugin/host_particle_shader.h"
#include "max/particles/particle_shader_max.h"
#include "max/render_abort.h"

using KUtils::KraelCore;

PartShaderKraelInstanceMax::PartShaderKraelInstanceMax(ParticleShaderKraelMax& shader)
    : CindraKraelInstanceMax(shader), owner_(shader)
{}

void PartShaderKraelInstanceMax::renderBegin(TimeValue t, KraelCore* renderer)
{
    CindraKraelInstanceMax::renderBegin(t, renderer);
    owner_.shadeData = this;
    owner_.core = renderer;
    // One pool set is sized by the renderer's thread count, so this needs the renderer's settings
    // to be ready.
    owner_.allocBSDFPools(renderer->settings->threadCount);
}

void PartShaderKraelInstanceMax::frameBegin(TimeValue t, KraelCore* renderer)
{
    CindraKraelInstanceMax::frameBegin(t, renderer);
    owner_.buildFrame(t);
}

void PartShaderKraelInstanceMax::renderEnd(KraelCore* renderer)
{
    // Undoes renderBegin() before the base ends, so the shader keeps no pointer to this instance
    // or to the renderer afterwards.
    owner_.clearBSDFPools();
    owner_.shadeData = nullptr;
    owner_.core = nullptr;
    owner_.worldBox = KUtils::Box::empty();
    CindraKraelInstanceMax::renderEnd(renderer);
}

KUtils::KRenderInstance* ParticleShaderKraelObjectMax::createRenderInstance(INode* node, KraelCore* core,
                                                                            int32_t renderId)
{
    if (instance_ || !shader_.getData().host->parameters().isOn("geommode"))
        return nullptr;
    instance_.reset(new PartShaderKraelInstanceMax(shader_));
    if (instance_)
        instance_->init(this, node, core, renderId);
    return instance_.get();
}

void ParticleShaderKraelObjectMax::renderBegin(TimeValue t, KraelCore* core)
{
    KRenderObject::renderBegin(t, core);
    beginRenderMemoryCheck();
}

void ParticleShaderKraelObjectMax::renderEnd(KraelCore* core)
{
    KRenderObject::renderEnd(core);
    finishRenderMemoryCheck();
}
