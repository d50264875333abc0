/*
 * Turns a simulator's parameters and its cache frame for one time into a state that a volume
 * shader can render. The frame is loaded first because the channel ranges and the parameters are
 * read with it at hand; displacement, cutter and light cache follow once the shader has been
 * placed. Results go into the shader and its data, whereas the color and opacity ramps belong to
 * the simulator and are kept between calls. The shader remembers the time it was prepared for,
 * which lets a repeated call end at once.
 */
#include "max/prepare_render_data.h"

#include "krael/host.h"
#include "max/bridge_globals.h"
#include "max/conversions.h"
#include "max/global_settings.h"
#include "max/main_plugin/host_simulator.h"
#include "max/mesh_tree.h"
#include "max/node_param_logger.h"
#include "max/node_properties.h"
#include "max/node_transform.h"
#include "max/render_abort.h"
#include "max/render_frame.h"
#include "max/render_parameters.h"
#include "max/render_warnings.h"
#include "max/shader_placement.h"
#include "max/texture_sampler.h"
#include "max/volume_sources.h"
#include "maxsdk/core.h"
#include "volume/light_cache.h"

namespace {

// `usedWith` decides only whether a map is brought up to date. Its pointer is stored in the slot
// either way.
struct TextureParameter {
    TextureSlot slot;
    const char* name;
    VolumeFlags usedWith; ///< Any of them.
};

// Fine displacement is not in the table because a switch turns it on, not a shader flag. Both
// functions that walk the table handle it separately.
constexpr TextureParameter kTextureParameters[] = {
    {TextureSlot::Emission, "etxt", {VolumeFlag::EmissionFromTexture, VolumeFlag::EmissionModulated}},
    {TextureSlot::Diffuse, "dtxt", {VolumeFlag::DiffuseFromTexture, VolumeFlag::DiffuseModulated}},
    {TextureSlot::Transparency, "ttxt", {VolumeFlag::TransparencyFromTexture, VolumeFlag::TransparencyModulated}},
    {TextureSlot::Surface, "stex", VolumeFlag::SurfaceFromTexture},
    {TextureSlot::FireOpacity, "ettxt", {VolumeFlag::FireOpacityFromTexture, VolumeFlag::FireOpacityModulated}},
};

void logPreparation(HostSimulator& simulator, const INode* node, TimeValue t)
{
    CDRUtils::logMessage("prepareRenderData() of %s %d\n", getNodeName(node).ptr(), t);
    if (node)
        getParamLogger().logNodeParams(simulator.object(), 0, t, node->GetName(), node->GetHandle(), nullptr);
}

// A ramp that exists is kept, even for another time. To have one rebuilt after its parameters have
// changed, it must be cleared first.
void prepareRamps(HostSimulator& simulator, TimeValue t)
{
    // Read on each call, even if all three ramps exist, since another frame can bring other
    // ranges.
    readChannelRanges(simulator, simulator.frameLoader.currentFrame);
    SimulatorRenderParams& shared = simulator.renderParams();
    if (!shared.emissionRamp)
        shared.buildEmissionRamp(t);
    if (!shared.diffuseRamp)
        shared.buildDiffuseRamp(t);
    if (!shared.opacityRamp)
        shared.buildOpacityRamp(t);
}

void findTextures(const HostParameters& parameters, VolumeShaderMaxData& data, TimeValue t)
{
    // This also empties the slot for fine displacement, which is filled below only if the switch
    // is on. Otherwise the map of an earlier preparation would stay in use.
    data.textures = {};
    for (const TextureParameter& texture : kTextureParameters)
        data.texture(texture.slot) = parameters.getTexmap(texture.name);
    if (parameters.isOn("displacement", t))
        data.texture(TextureSlot::FineDisplacement) = parameters.getTexmap("displ2");
}

/// Only those in use, because a map may load files.
void updateTextures(const VolumeShaderMaxData& data, TimeValue t)
{
    // The flags must be those of this preparation, so readRenderParameters() comes first. The map
    // of `etxt`, for example, is updated if emission is either taken from it or modulated by it.
    for (const TextureParameter& texture : kTextureParameters)
        if (data.volumeShader->flags.hasAny(texture.usedWith))
            getTexmapValidity(*data.texture(texture.slot), t);
    if (Texmap* displacement = data.texture(TextureSlot::FineDisplacement))
        getTexmapValidity(*displacement, t);
}

// Each early return leaves the shader without a cutter, because the caller has set `gizmoTree` to
// null. The tree is stored only once everything else has succeeded.
void prepareCutter(HostSimulator& simulator, const VolumeShaderMaxData& data, TimeValue t)
{
    const HostParameters& parameters = simulator.parameters();
    if (!parameters.isOn("usegizmo") || !isNodeRendered(data.node))
        return;
    INode* cutter = parameters.getNode("gizmo");
    MeshTreeMax* tree = MeshTreeMax::getForNode(cutter, true, 0);
    if (simulator.object().ReplaceReference(HostSimulator::kCutterReference, tree) != RefResult::Succeed || !tree)
        return;

    // The mesh has to be that of time `t` before its edges are searched.
    tree->Update(t);
    // The muted state is tested first, which saves the search through the whole mesh when nobody
    // would see the result.
    if (!isRenderWarningMuted(parameters, RenderWarning::CutterOpenEdges) && tree->mesh().FindOpenEdges().Count() > 0)
        showRenderWarning(parameters,
                          "The Render Cutter Geometry has open edges! This may lead to rendering artifacts.\n"
                          "You can use 'Edit Geometry->Select Open Edges' to view them.",
                          RenderWarning::CutterOpenEdges);

    // The transform at `t` is passed for both arguments, so no movement of the cutter within the
    // frame is taken into account here.
    const KUtils::Transform cutterToWorld = toTransform(getRenderObjectTM(*cutter, t));
    data.volumeShader->gizmoTree = tree;
    data.volumeShader->setGizmoTransforms(cutterToWorld, cutterToWorld);
}

/// Probabilistic shading picks its points by opacity, so it would never find a fire that has none.
void checkFireOpacityMode(HostSimulator& simulator, const VolumeShaderMaxData& data, bool quiet)
{
    VolumeShader& volume = *data.volumeShader;
    Renderer* renderer = GetCOREInterface()->GetCurrentRenderer();
    const bool interactive = renderer && renderer->ClassID() == KUtils::kInteractiveRendererClassId;
    // The comparison relies on the order of `RenderMode`: `HeatHaze` and the modes after it are
    // left alone.
    if (simulator.renderMode() >= RenderMode::HeatHaze || interactive || !volume.flags.has(VolumeFlag::Emission) ||
        volume.params.fire_opacity_mode != FireOpacityMode::FullyVisible || !isProbabilisticShadingOn())
        return;

    // Changed before the test for `quiet`, which silences only the message. The fallback itself
    // happens either way.
    volume.params.fire_opacity_mode = FireOpacityMode::SmokeOpacity;
    if (quiet)
        return;
    const auto text = CDRUtils::CdrString::formatted(
        "%s: The 'Fully Visible' Fire Opacity Mode will not work correctly with Probabilistic Shading\n"
        "Falling back to 'Use Smoke Opacity' for this render.",
        getNodeName(data.node).ptr());
    showRenderWarning(simulator.parameters(), text.ptr(), RenderWarning::FullyVisibleFire);
}

/// True when the user has aborted. The textures must be up to date and the shader placed, because maps in object
/// and world space are evaluated.
bool prepareDisplacement(const HostParameters& parameters, VolumeShader& volume)
{
    // The levels are computed only if the switch is on and the multiplier is not zero. In the
    // other cases the result is false, which means that nobody has aborted.
    return parameters.isOn("displacement") && volume.params.displmul != 0.0f && volume.calcDisplacementLevels(false);
}

// Fails only when a wanted cache gets no memory. If none is wanted, or the shader has no cache
// object, nothing is allocated and the result is true.
bool allocateLightCache(VolumeShader& volume)
{
    const bool wanted = volume.flags.has(VolumeFlag::LightCache) && !volume.flags.has(VolumeFlag::Isosurface);
    volume.lightCacheFailed =
        wanted && volume.lightCache && !volume.lightCache->allocateGridLightCache(volume, volume.gridSize);
    // Without the flag, the shader does not count on a cache that was never filled.
    if (volume.lightCacheFailed)
        volume.flags.clear(VolumeFlag::LightCache);
    return !volume.lightCacheFailed;
}

} // namespace

bool prepareRenderData(HostSimulator& simulator, RenderFrameNotes& notes, IVolumeShader3dsMax& shader, TimeValue t,
                       bool volumetric, PrepareFlags flags)
{
    if (!shader.getVolumeShader())
        return false;
    VolumeShader& volume = *shader.getVolumeShader();
    VolumeShaderMaxData& data = shader.getData();
    // An equal time is not enough: as long as `GridSet` is missing, the shader is prepared again
    // even for the same `t`.
    if (volume.flags.has(VolumeFlag::GridSet) && data.preparedTime == t) {
        CDRUtils::logMessage("skip prepareRenderData() preparedTime:%d t:%d\n", data.preparedTime, t);
        return false;
    }
    const bool fullPrepare = simulator.rendering && !simulator.state.has(SimulatorState::Previewing);
    data.preparedTime = t;
    // Cleared here because prepareCutter() only ever sets it. A cutter that was switched off would
    // otherwise keep cutting.
    volume.gizmoTree = nullptr;
    logPreparation(simulator, data.node, t);

    loadRenderFrame(simulator, notes, t);
    // Fetched after the load, which may have replaced the frame or left none.
    CindraFrameData* frame = simulator.frameLoader.currentFrame;
    shader.prepareThreadData(fullPrepare);
    if (volumetric)
        prepareRamps(simulator, t);
    findTextures(simulator.parameters(), data, t);
    readRenderParameters(simulator, volume, frame, shader.getSimulatorTM(data.node, t), t, volumetric);
    updateTextures(data, t);

    volume.params.velocityScale = simulator.parameters().getFloat("mbmult", t);
    // The length of a frame in seconds: at 30 frames per second 3ds Max counts 160 of its 4800
    // ticks per frame, which gives 1/30.
    volume.params.timeStep = float(GetTicksPerFrame()) / float(kTicksPerSecond);
    if (data.node)
        shader.readNodeProperties(*data.node);
    placeShader(simulator, data, t);
    if ((fullPrepare || !flags.has(PrepareFlag::NoDisplacementInPreview)) &&
        prepareDisplacement(simulator.parameters(), volume)) {
        requestRenderAbort();
        // The user has aborted, so cutter, light cache and fire lights are left out. The result is
        // still true, as false is kept for the two cases the header names.
        return true;
    }

    if (fullPrepare || !flags.has(PrepareFlag::NoCutterInPreview))
        prepareCutter(simulator, data, t);

    if (frame) {
        // With `kPrepareForRender`, a preview is quiet and a full render shows its warnings.
        // `kPrepareWithoutEffect` contains `Quiet` and is silent in both.
        const bool quiet = flags.has(PrepareFlag::Quiet) || (!fullPrepare && flags.has(PrepareFlag::QuietInPreview));
        shader.showRenderStartWarnings(simulator, quiet);
        checkFireOpacityMode(simulator, data, quiet);
    }
    if (!allocateLightCache(volume))
        return false;
    if (!flags.has(PrepareFlag::NoFireLights))
        shader.setupFireLightCache(simulator, t);
    // A preview that ran short of memory has no render to abort.
    if (fullPrepare)
        abortRenderIfMemoryRanOut();
    return true;
}

bool areFireLightsEnabled(const VolumeShaderMaxData& data, HostSimulator& simulator)
{
    const HostParameters& parameters = simulator.parameters();
    const RenderMode mode = simulator.renderMode();
    // A node that is not rendered can still light the scene if `persistlights` is on, but the
    // other three conditions must hold as well.
    return (isNodeRendered(data.node) || parameters.isOn("persistlights")) &&
           parameters.getInt("earg") != VolumeSources::kOff &&
           (mode == RenderMode::Atmospheric || mode == RenderMode::VolumetricGeometry) && parameters.isOn("al_enable");
}
