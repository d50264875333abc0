/*
 * Gives the renderer an instance for each node or instanced copy of a simulator. Without the
 * instancing interface a node is bound to the shader it already has; with it, each call appends a
 * new shader to the simulator's list, binds it and prepares it at once. The whole of that runs
 * under `copyLock`, because the steps rely on the new shader staying last in the list. The calls
 * around a render also begin and finish the watch over memory.
 */
#include "max/render_object.h"

#include "krael/core.h"
#include "max/global_settings.h"
#include "max/main_plugin/host_simulator.h"
#include "max/prepare_render_data.h"
#include "max/render_abort.h"
#include "max/render_instance.h"
#include "max/volume_shader_max.h"
#include "maxsdk/core.h"

int VolumeShaderKraelObjectMax::init(INode* node, KUtils::KraelCore* core)
{
    const int result = KRenderObject::init(node, core);
    // Zero is the base's failure and is passed on before anything is set.
    if (result == 0)
        return result;
    setDoesSceneOffset(true);
    return 1;
}

void VolumeShaderKraelObjectMax::renderBegin(TimeValue t, KUtils::KraelCore* core)
{
    KRenderObject::renderBegin(t, core);
    beginRenderMemoryCheck(); // The main plug-in cannot know what the bridge was refused.
}

void VolumeShaderKraelObjectMax::renderEnd(KUtils::KraelCore* core)
{
    // The base ends first, so its own work still falls under the watch.
    KRenderObject::renderEnd(core);
    finishRenderMemoryCheck();
}

KUtils::KRenderInstance* VolumeShaderKraelObjectMax::createRenderInstance(INode* node, KUtils::KraelCore* core,
                                                                          int32_t renderId)
{
    // Held until the return, since appending, preparing and warning all use the shared list, the
    // frame notes or the shown warnings.
    const KUtils::ScopedCriticalSection lock(copyLock);
    const RenderMode mode = simulator->renderMode();
    if (isRenderAborted() || isMeshMode(mode))
        return nullptr;

    if (!KUtils::InstancingInterface::find(*core)) {
        // Modes that are not geometry get no instance on this path, while the instancing path
        // below makes a copy for them too.
        IVolumeShader3dsMax* shader = isGeometryMode(mode) ? findShaderOfNode(*simulator, node) : nullptr;
        return shader ? bindInstance(static_cast<VolumeShaderKraelMax&>(*shader), node, core, renderId) : nullptr;
    }

    VolumeShaderKraelMax* copy = appendShader(node);
    if (!copy) {
        abortRenderOutOfMemory();
        return nullptr;
    }
    KUtils::KRenderInstance* instance = bindInstance(*copy, node, core, renderId);
    // A copy that could not be prepared gives no instance, but its shader stays in the simulator's
    // list.
    return prepareCopy(*copy) ? instance : nullptr;
}

KUtils::KRenderInstance* VolumeShaderKraelObjectMax::bindInstance(VolumeShaderKraelMax& shader, INode* node,
                                                                  KUtils::KraelCore* core, int32_t renderId)
{
    shader.core = core;
    KUtils::KRenderInstance& instance = shader.renderInstance();
    // `this` becomes the render object that the instance's prepareShader() later casts back to
    // reach `frameNotes`.
    instance.init(this, node, core, renderId);
    instance.mesh = simulator->mesh;
    return &instance;
}

VolumeShaderKraelMax* VolumeShaderKraelObjectMax::appendShader(INode* node)
{
    // A growth that fails empties an array, and this one is all that leads to the shaders made so far.
    CDRUtils::CdrArray<IVolumeShader3dsMax*>& shaders = simulator->shaders;
    // A full list is copied into a larger one and swapped in only when that has worked: with 8
    // shaders in room for 8, space for 9 is reserved first. If that fails, the old list is
    // untouched.
    if (shaders.count() == shaders.capacity()) {
        CDRUtils::CdrArray<IVolumeShader3dsMax*> grown;
        if (!grown.reserve(shaders.count() + 1) || !grown.appendAll(shaders))
            return nullptr;
        shaders.swap(grown);
    }
    VolumeShaderKraelMax* shader = VolumeShaderKraelMax::create(node, simulator->renderData);
    return shader && shaders.append(shader) ? shader : nullptr;
}

/// `shader` is the last of the simulator's list.
bool VolumeShaderKraelObjectMax::prepareCopy(VolumeShaderKraelMax& shader)
{
    GlobalRenderSettings* settings = findGlobalRenderSettings();
    // Without the global settings the copy is left out, but the render is not aborted.
    if (!settings)
        return false;
    // The renderer passes no time when it asks for an instance, so the scene's current time is
    // used.
    const TimeValue t = GetCOREInterface()->GetTime();
    const bool active = settings->Active(t);
    const RenderMode mode = simulator->renderMode();
    prepareRenderData(*simulator, frameNotes, shader, t, isVolumetricMode(mode),
                      active ? kPrepareForRender : kPrepareWithoutEffect);
    // Set after the preparation, because readRenderParameters() assigns the flags afresh and would
    // drop it.
    shader.flags.set(VolumeFlag::InstanceCopy);

    // Only an atmospheric volume under an active effect is added to the settings' volumes; other
    // copies skip that step and cannot fail by it.
    const bool joinsEffect = mode == RenderMode::Atmospheric && active;
    if (shader.lightCacheFailed || (joinsEffect && !addAtmosphericVolume(*settings, shader))) {
        abortRenderOutOfMemory();
        return false;
    }

    // The copy itself is at count - 1. With three shaders it takes the multiplier of shader 1; as
    // the only one it gets -1, and the global settings are copied instead.
    const int previous = simulator->shaders.count() - 2;
    if (previous < 0)
        copyGlobalRenderSettings(*simulator);
    else
        shader.params.gammaMultiplier = simulator->shaders[previous]->getVolumeShader()->params.gammaMultiplier;
    showInstancingWarnings(shader);
    return true;
}

void VolumeShaderKraelObjectMax::showInstancingWarnings(VolumeShaderKraelMax& shader)
{
    // Asked once the copy is prepared, as the tests below read the flags and parameters that
    // preparation fills in.
    if (areFireLightsEnabled(shader.getData(), *simulator))
        warnOnce(InstancingWarning::FireLights, RenderWarning::InstancedFireLights,
                 "The 'Create Fire Lights' option is not supported for instanced 'Simulator' nodes");
    if (shader.flags.has(VolumeFlag::LightCache))
        warnOnce(InstancingWarning::LightCache, RenderWarning::InstancedLightCache,
                 "Using 'Volume Light Cache' on many instanced volumes will consume a large amount of RAM per each "
                 "instance");
    if (shader.params.optvolpass != 0)
        warnOnce(InstancingWarning::Optimization, RenderWarning::InstancedOptimization,
                 "Having 'Optimize Big Volumetric Grids' enabled on large number of instanced 'Simulator' nodes will "
                 "consume a large amount of RAM per each instance");
}

void VolumeShaderKraelObjectMax::warnOnce(InstancingWarning warning, RenderWarning id, const char* text)
{
    // The test and the set are not atomic together; they rely on the `copyLock` that
    // createRenderInstance() holds.
    if (shownWarnings.has(warning))
        return;
    shownWarnings.set(warning);
    showRenderWarning(simulator->parameters(), text, id);
}
