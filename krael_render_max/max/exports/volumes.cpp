#include "max/atmospheric_shading.h"
#include "max/exports/exports.h"
#include "max/lights/fire_lights_max.h"
#include "max/main_plugin/host_simulator.h"
#include "max/render_object.h"
#include "max/volume_shader_max.h"

#include <new>

IVolumeShader3dsMax* createVolumeShaderKraelMax(INode* node, SimulatorRenderData* renderData)
{
    return VolumeShaderKraelMax::create(node, renderData);
}

void deleteVolumeShaderKraelMax1(IVolumeShader3dsMax* shader)
{
    delete shader;
}

void deleteVolumeShaderKraelMax2(VolumeShader* shader)
{
    delete shader;
}

VolumeShaderKraelObjectMax* createRenderSpecificData(HostSimulator* simulator)
{
    KUtils::KRenderObject*& renderObject = simulator->renderData->renderObject;
    if (!renderObject) // This library's `new` is the renderer's allocator, which notes a refusal for the render.
        renderObject = new (std::nothrow) VolumeShaderKraelObjectMax(*simulator);
    return static_cast<VolumeShaderKraelObjectMax*>(renderObject);
}

void destroyRenderSpecificData(HostSimulator* simulator)
{
    KUtils::KRenderObject*& renderObject = simulator->renderData->renderObject;
    // Its notes go with it, so a frame that its last load could not complete must not outlast them.
    if (renderObject && static_cast<VolumeShaderKraelObjectMax*>(renderObject)->frameNotes.loadedShortOfMemory)
        simulator->frameLoader.forget();
    CDRUtils::deleteAndNull(renderObject);
}

FireLightsKraelMax* createFireLightsBaseKraelMax(INode* lightNode, VolumeShader* shader)
{
    return new FireLightsKraelMax(lightNode, shader);
}

bool atmosVolumeShadeKrael(HostVolumeAtmospheric* effect, ShadeContext& context, const Point3& p0, const Point3& p1,
                           Color& color, Color& alpha)
{
    return shadeAtmosphericSegment(*effect, context, p0, p1, color, alpha);
}
