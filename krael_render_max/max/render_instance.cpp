/*
 * Carries a volume shader through the renderer's calls. The ray tables are sized when the render
 * begins, readied for each frame and cleared when the render ends, while the shader's generator
 * joins the geometry registry and may leave it at the end of the frame. The derived instance lets
 * the base ready the tables, then prepares the shader's data and looks up its medium. Both classes
 * refer to one shader, the base through `shader_` and the derived class through `owner_`.
 */
#include "max/render_instance.h"

#include "krael/host.h"
#include "max/global_settings.h"
#include "max/main_plugin/host_simulator.h"
#include "max/node_properties.h"
#include "max/prepare_render_data.h"
#include "max/render_abort.h"
#include "max/render_object.h"
#include "max/volume_shader_max.h"
#include "maxsdk/node.h"

using KUtils::KraelCore;

void CindraKraelInstanceMax::renderBegin(TimeValue t, KraelCore* renderer)
{
    KRenderInstance::renderBegin(t, renderer);
    // The result is not looked at here: frameBegin() compares each table's thread count with the
    // render's and allocates again where they differ.
    for (VolumeShaderKrael::RayDataTable& table : shader_.rayDataTables)
        table.allocate(renderer->settings->threadCount);
}

void CindraKraelInstanceMax::frameBegin(TimeValue t, KraelCore* renderer)
{
    flags.set(Flag::OwnGeometry);
    KRenderInstance::frameBegin(t, renderer);
    const int threadCount = renderer->settings->threadCount;
    for (VolumeShaderKrael::RayDataTable& table : shader_.rayDataTables) {
        // A table already sized for 8 threads keeps its memory in a render of 8 and only forgets
        // its rays; a render of 16 makes it allocate anew.
        if (table.threadCount() == threadCount)
            table.forgetRays();
        else if (!table.allocate(threadCount))
            abortRenderOutOfMemory(); // Rays would miss the volume.
    }
}

void CindraKraelInstanceMax::registerPrimitive(KraelCore* renderer)
{
    KUtils::GeometryRegistry& registry = renderer->getGeometryRegistry();
    const int32_t index = registry.newNumber();
    // The generator takes a number of its own, apart from the index it is added under, and is
    // filled in before the registry receives it.
    shader_.generator.id = registry.newNumber();
    shader_.generator.extraData = getRendererData();
    registry.addGenerator(index, shader_.generator);
    registered_ = true;
}

void CindraKraelInstanceMax::frameEnd(KraelCore* renderer)
{
    KRenderInstance::frameEnd(renderer);
    abortRenderIfMemoryRanOut();
    // The exchange runs only when geometry is to be cleared, so `registered_` survives a frame
    // that keeps it and a later frameEnd() can still remove the generator. An instance that was
    // never registered has nothing removed.
    if (KUtils::needsClearGeometry(*renderer) && std::exchange(registered_, false))
        renderer->getGeometryRegistry().removeGenerator(shader_.generator);
}

void CindraKraelInstanceMax::renderEnd(KraelCore* renderer)
{
    KRenderInstance::renderEnd(renderer);
    for (VolumeShaderKrael::RayDataTable& table : shader_.rayDataTables)
        table.clear();
}

CindraKraelInstanceMax::Frame CindraKraelInstanceMax::getTextureFrame(const KUtils::KraelContext&) const
{
    return std::to_array(KUtils::Matrix::identity().axes);
}

void CindraKraelInstanceMax::getShadingFrame(const KUtils::KraelContext& context, Frame& frame) const
{
    frame = getTextureFrame(context);
    // Only the third axis follows the hit, turned over on a back face: a normal of (0, 0, 1)
    // becomes (0, 0, -1).
    frame[2] = context.hit.backFace ? -context.hit.normal : context.hit.normal;
}

VolumeShaderKraelInstanceMax::VolumeShaderKraelInstanceMax(VolumeShaderKraelMax& shader)
    : CindraKraelInstanceMax(shader), owner_(shader)
{}

void VolumeShaderKraelInstanceMax::frameBegin(TimeValue t, KraelCore* renderer)
{
    CindraKraelInstanceMax::frameBegin(t, renderer);
    // The answer is also true when there was nothing to prepare, so the medium is still looked up
    // then.
    if (prepareShader(t))
        findMedium(*renderer);
}

bool VolumeShaderKraelInstanceMax::prepareShader(TimeValue t)
{
    HostSimulator* simulator = getSimulatorFromNode(node);
    auto* object = static_cast<VolumeShaderKraelObjectMax*>(renderObject); // The one that made this instance.
    if (!simulator || !object || !findGlobalRenderSettings())
        return true;
    const HostParameters& parameters = simulator->parameters();
    // A node that is not rendered may still light the scene, so it is prepared when its lights are
    // on and set to persist.
    const bool needed = isNodeRendered(node) || (parameters.isOn("al_enable") && parameters.isOn("persistlights"));
    const RenderMode mode = simulator->renderMode();
    if (!needed || !isGeometryMode(mode))
        return true;

    prepareRenderData(*simulator, object->frameNotes, owner_, t, isVolumetricMode(mode), kPrepareForRender);
    if (owner_.lightCacheFailed)
        abortRenderOutOfMemory();
    return !owner_.lightCacheFailed;
}

void VolumeShaderKraelInstanceMax::findMedium(KraelCore& renderer)
{
    // Cleared first, so that a node that has lost its material does not keep the medium of an
    // earlier frame.
    owner_.hostLinks.medium = nullptr;
    Mtl* material = node ? node->GetMtl() : nullptr;
    void* rendererSide = material ? material->GetInterface(KUtils::KraelMaterial::kID) : nullptr;
    // The context is borrowed only when the material has a renderer side, and each one lent is
    // returned below.
    if (KUtils::KraelContext* context = rendererSide ? renderer.lendContext() : nullptr) {
        owner_.hostLinks.medium = static_cast<KUtils::KraelMaterial*>(rendererSide)->getMedium(*context);
        renderer.returnContext(*context);
    }
}

void VolumeShaderKraelInstanceMax::registerPrimitive(KraelCore* renderer)
{
    // A copy of an atmospheric volume is geometry like any other, unless the effect has taken it: drawn both ways, it
    // would show twice.
    if (!(owner_.flags.has(VolumeFlag::Atmospheric) && owner_.drawnByEffect))
        CindraKraelInstanceMax::registerPrimitive(renderer);
}

KUtils::Vector VolumeShaderKraelInstanceMax::getTextureCoordinates(const KUtils::KraelContext& context) const
{
    constexpr float kSmallestBias = 1e-6f;

    const KUtils::Transform worldToGrid = owner_.getWorldToGridTransform(context.ray.time);
    const KUtils::Vector coordinates = owner_.worldToGrid(worldToGrid * context.hit.point);
    const float bias = owner_.params.bias;
    if (std::abs(bias) <= kSmallestBias)
        return coordinates;
    // The normal goes through the linear part alone, as a direction has no position, and is made
    // unit length so that `bias` counts in grid units. With a normal along the grid's Z and a bias
    // of 0.5, a Z of 10 becomes 9.5. A zero normal moves nothing.
    return coordinates - normalizeOrZero(worldToGrid.m * context.hit.normal) * bias;
}
