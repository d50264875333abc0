/*
 * Draws the atmospheric volumes of one frame and holds the render settings shared with the
 * libraries. RenderBegin resets the abort state and sets up the box tree, Update walks the scene
 * and fills the volumes, shaders and bounds, Shade then composites ray segments through the
 * bridge, and RenderEnd empties everything again. Update only adds to these lists and to the
 * bounds, so RenderEnd has to run before the next frame is prepared. Failures are not returned:
 * they raise the render's abort state, which the loops test as they go.
 */
#include "host/mainplugin/volume_effect.h"

#include "host/mainplugin/bridge.h"
#include "host/mainplugin/parameter_table.h"
#include "host/mainplugin/particle_shader.h"
#include "host/mainplugin/simulator.h"
#include "krael/host.h"
#include "max/bridge_globals.h"
#include "max/global_settings.h"
#include "max/lights/fire_light_instance.h"
#include "max/main_plugin/host_simulator.h"
#include "max/node_properties.h"
#include "max/prepare_render_data.h"
#include "max/render_abort.h"
#include "maxsdk/core.h"
#include "volume/box_tree/wrapping_box.h"
#include "volume/volume_shader.h"

#include <set>

namespace MainPlugin {
namespace {

/// In the order of GlobalRenderSettings::Parameter.
const ParamBlockDesc2& settingsParameters()
{
    using namespace Define;
    static const ParamBlockDesc2 description = numbered({
        toggle("exportasvolgrid", false),
        toggle("prob_rend", false),
        number("gamma_mult", 1.0f),
        integer("prob_samples", 2),
        integer("prob_samples_gi", 1),
    });
    return description;
}

/// Covers the shaders that the bridge has prepared too.
void optimizeShaders(HostSimulator& simulator, TimeValue t, int threads)
{
    // Shaders prepared for another time are left alone, as their data belongs to another frame.
    // Once one shader reports an abort, the raised state makes the test fail for the rest.
    for (IVolumeShader3dsMax* shader : simulator.shaders) {
        if (shader->getData().preparedTime == t && !isRenderAborted() &&
            shader->optimizeVolumetrics(threads) == OptimizeResult::Aborted)
            requestRenderAbort();
    }
}

} // namespace

void VolumeEffect::Tree::registerPrimitive(int, VolumeShaderWrappingBox* primitive, void*, int id)
{
    primitive->id = id;
    (void)appendRecord(*primitive, nullptr);
}

VolumeEffect::VolumeEffect(const Bridge& bridge) : bridge_(bridge)
{
    // Goes through the reference system, not a plain assignment: ReplaceReference registers the
    // dependency and calls SetReference, which fills block_.
    ReplaceReference(0, CreateParameterBlock2(&settingsParameters(), this));
}

void VolumeEffect::RenderBegin(TimeValue)
{
    getHostGlobals().renderAbortState = 0; // The block is ours; the libraries only ever raise the word.
    beginRenderMemoryCheck();              // Of our own copy of the preparation code; the bridge watches its own.
    const KUtils::KraelRenderer* renderer = KUtils::getRenderGlobalContext();
    // Without a renderer or its settings, work runs on one thread. Update hands the same count to
    // optimizeShaders, so RenderBegin must come first.
    tree_.threadCount = renderer && renderer->settings ? renderer->settings->threadCount : 1;
    tree_.enabled = true;
}

void VolumeEffect::Update(TimeValue t, Interval& validity)
{
    // Narrows the validity to this single time, so that the result is not reused for another
    // frame.
    validity &= Interval(t, t);
    // Several nodes can be instances of one simulator. Each node is prepared, but the set lets the
    // work per simulator run once.
    std::set<HostSimulator*> seen;
    for (int i = 0; i < GetCOREInterface()->NumNodes() && !isRenderAborted(); ++i) {
        INode* node = GetCOREInterface()->GetNode(i);
        if (ParticleShader* particles = ParticleShader::from(*node))
            addParticles(*particles, t);
        HostSimulator* simulator = getSimulatorFromNode(node);
        if (!simulator)
            continue;
        prepareNode(*simulator, *node, t);
        if (seen.insert(simulator).second && simulator->renderMode() == RenderMode::Atmospheric)
            bridge_.setVolumeInstanceTreeMaxTransp(simulator);
    }

    abortRenderIfMemoryRanOut(); // Now, and not after hours of rendering.

    for (HostSimulator* simulator : seen)
        optimizeShaders(*simulator, t, tree_.threadCount);

    // The box around all placements of a volume, which mayIntersect uses to turn rays away early.
    for (const VolumeShader* volume : volumes)
        for (const KUtils::Transform& gridToWorld : volume->objectTransforms)
            bounds_ += transformBox(gridToWorld, volume->gridBox);
}

/// The bridge has prepared all instances by now, and the nodes that render as geometry.
void VolumeEffect::prepareNode(HostSimulator& simulator, INode& node, TimeValue t)
{
    IVolumeShader3dsMax* shader = findShaderOfNode(simulator, &node);
    if (!shader || !simulator.renderData->renderObject)
        return abortRenderOutOfMemory();
    // Recorded before the render mode is tested, so getShaders() also lists nodes that render as
    // geometry.
    shaders_.push_back({&node, shader});
    const bool visible = isNodeRendered(&node);
    // A hidden node goes on if it has fire lights: it still has to light the scene, though it is
    // not added as a visible volume below.
    if (simulator.renderMode() != RenderMode::Atmospheric || (!visible && shader->getData().fireLightNodes.empty()))
        return;

    prepareRenderData(simulator, Simulator::from(simulator).frameNotes, *shader, t, true, kPrepareForRender);
    if (LightKraelInstanceMax* instance = shader->createFireLightInstance())
        fireLightInstances_.emplace_back(instance);
    if (shader->getVolumeShader()->lightCacheFailed || (visible && !addAtmosphericVolume(*this, *shader)))
        abortRenderOutOfMemory();
}

void VolumeEffect::addParticles(ParticleShader& particles, TimeValue t)
{
    VolumeShader* volume = particles.buildAtmosphere(t);
    // Null means that these particles have nothing to draw at this time, which is no error.
    if (!volume)
        return;
    if (!volumes.append(volume))
        return abortRenderOutOfMemory();
    tree_.addVolume(volume, transformBox(volume->getObjectTransform(0.0f), volume->gridBox));
}

// Clips the segment against the box one axis at a time and keeps the stretch that lies inside on
// all axes so far. For a box from 0 to 10, a start at -5 and direction 1 along x, it enters at 5
// and leaves at 15; with length 3, leave stays 3, which is less than 5, so it misses. The time is
// ignored because the bounds cover the whole shutter.
bool VolumeEffect::mayIntersect(float, const KUtils::Vector& start, const KUtils::Vector& direction, float length) const
{
    float enter = 0.0f;
    float leave = length;
    for (int axis = 0; axis < 3; ++axis) {
        // A ray parallel to these two faces never crosses them, so only its start counts. Dividing
        // would give 0/0 for a start on a face.
        if (direction[axis] == 0.0f) {
            if (start[axis] < bounds_.pmin[axis] || start[axis] > bounds_.pmax[axis])
                return false;
            continue;
        }
        const float toLow = (bounds_.pmin[axis] - start[axis]) / direction[axis];
        const float toHigh = (bounds_.pmax[axis] - start[axis]) / direction[axis];
        // With a negative direction the ray meets the high face first, hence the min and max.
        enter = std::max(enter, std::min(toLow, toHigh));
        leave = std::min(leave, std::max(toLow, toHigh));
    }
    return enter <= leave;
}

void VolumeEffect::Shade(ShadeContext& context, const Point3& p0, const Point3& p1, Color& color, Color& transparency)
{
    // What lies behind is dimmed by what the volumes let through: a transparency of 0.5 and an
    // alpha of 0.2 give 0.4. If the bridge answers false, transparency stays as it was.
    if (Color alpha; !volumes.empty() && bridge_.atmosVolumeShadeKrael(this, context, p0, p1, color, alpha))
        transparency = transparency * (Color(1.0f, 1.0f, 1.0f) - alpha);
}

void VolumeEffect::RenderEnd(TimeValue)
{
    finishRenderMemoryCheck();
    tree_.reset();
    volumes.clear();
    shaders_.clear();
    fireLightInstances_.clear();
    bounds_ = KUtils::Box::empty();
}

} // namespace MainPlugin
