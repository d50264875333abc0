// Reading a particle shader's settings.

#include "krael/host.h"
#include "max/bridge_globals.h"
#include "max/conversions.h"
#include "max/global_settings.h"
#include "max/main_plugin/host_particle_shader.h"
#include "max/mesh_tree.h"
#include "max/node_param_logger.h"
#include "max/parameter_limit.h"
#include "max/particles/particle_frame.h"
#include "max/particles/particle_shader_3dsmax.h"
#include "max/render_queries.h"
#include "max/render_warnings.h"
#include "max/texture_sampler.h"
#include "maxsdk/core.h"
#include "shaders/particles/particle_shader_common.h"

namespace {

/// The values of the "subgroup" parameter.
enum class Subgroup : int {
    // The parameter is cast straight to this type, so the numbers must match the stored ones. A
    // number outside the list sets no subgroup flag and thus acts like `All`.
    All = 0,
    InsideLiquid = 1,
    OutsideLiquid = 2,
    Small = 3,
    Large = 4,
};

// Ties a map's slot to the flag that announces it and to the two parameters it is read from: its
// switch and the map itself.
struct MapParameter {
    TextureSlot slot;
    ParticleFlag flag;
    const char* toggle;
    const char* name;
};

// findMaps() walks this table, so a further map needs a row here and no other change to the
// reading.
constexpr MapParameter kMapParameters[] = {
    {ParticleMap::kReflection, ParticleFlag::ReflectionMap, "usereflmap", "reflmap"},
    {ParticleMap::kEnvironment, ParticleFlag::EnvironmentMap, "useenvmap", "envmap"},
    {ParticleMap::kColor, ParticleFlag::ColorMap, "usecolormap", "colormap"},
};

/// A totally reflected ray never weakens, and each bounce nests another trace on the render thread's stack, some
/// kilobytes deep. Where shaders overlap, each of them counts its own.
ParameterLimit bouncesLimit("bounces", 100);

/// Null when the switch is off, which leaves the reference as it is.
MeshTreeMax* referenceMeshTree(HostParticleShader& host, const char* toggle, const char* name, int reference)
{
    if (!host.parameters().isOn(toggle))
        return nullptr;
    // A failed replacement gives null even if a tree was found, so the shader gets no tree that
    // the host object does not hold a reference to.
    MeshTreeMax* tree = MeshTreeMax::getForNode(host.parameters().getNode(name), true, 0);
    return host.object().ReplaceReference(reference, tree) == RefResult::Succeed ? tree : nullptr;
}

void logPreparation(HostParticleShader& host, const INode& node, TimeValue t)
{
    // The address only labels the shader in the log: in a 64-bit process its upper half is cut
    // off.
    CDRUtils::logMessage("#prepareRenderData of %x %s\n", uint32_t(uintptr_t(&host)), getNodeName(&node).ptr());
    getParamLogger().logNodeParams(host.object(), NodeParamLogger::kAllBlocks, t, node.GetName(), node.GetHandle(),
                                   nullptr);
}

void readParticleSettings(const HostParameters& parameters, ParticleSettings& settings, TimeValue t)
{
    settings.bounces = bouncesLimit.apply(parameters.getInt("bounces", t));
    settings.minw = parameters.getFloat("minw", t);
    settings.ri = parameters.getFloat("ri", t);
    settings.mode = ParticleMode(parameters.getInt("mode"));
    settings.hlwidth = parameters.getFloat("hlwidth", t);
    settings.hlmult = parameters.getFloat("hlmult", t);

    using enum ParticleFlag;
    const auto subgroup = Subgroup(parameters.getInt("subgroup"));
    // Starting from nothing also drops the map flags of the last preparation, so findMaps() has to
    // run after this function. Subgroup 3, for example, leaves just `OnlyUpToSizeLimit`, plus
    // `DropInsideLiquid` if the mode is `Drops`.
    settings.flags = {};
    settings.flags.set(OnlyUpToSizeLimit, subgroup == Subgroup::Small);
    settings.flags.set(OnlyAboveSizeLimit, subgroup == Subgroup::Large);
    settings.flags.set(DropOutsideLiquid, subgroup == Subgroup::InsideLiquid);
    // A drop that has fallen into the liquid is part of it, whichever subgroup was asked for.
    settings.flags.set(DropInsideLiquid, subgroup == Subgroup::OutsideLiquid || settings.mode == ParticleMode::Drops);
}

void readVolumeSettings(const HostParameters& parameters, VolumeShader& volume, TimeValue t)
{
    using enum VolumeFlag;
    // Flags that this function does not name keep the value they had on entry, unlike the particle
    // flags, which are rebuilt from nothing.
    volume.flags.set({ProbabilisticBounces, IdentityTransforms});
    // The geometry mode counts only while Krael is the current renderer. With another one the
    // shader is atmospheric whatever the switch says.
    volume.flags.set(Atmospheric, !(isKraelCurrentRenderer() && parameters.isOn("geommode")));
    // Only the lowest bit counts: 1 and 3 invert the cutter, 0 and 2 do not.
    volume.flags.set(InvertGizmo, parameters.getInt("invgizmo", t) & 1);
    volume.flags.set(NoLiquidShadows, parameters.isOn("nolqshadows", t));
    volume.flags.set(LightCache, parameters.isOn("lightcache", t));

    VolumeShaderParams& params = volume.params;
    params.subred = parameters.getFloat("subred", t);
    params.simpleColor = toKraelColor(parameters.getColor("color"));
    params.noscatter = Scattering(parameters.getInt("scattering", t));
    params.difmul = parameters.getFloat("difmul", t);
    params.brdfscatter = params.brdfscatternogi = 1.0f;
    volume.velocityWanted = false;
}

// Writes nothing when the switch is off or the node has no simulator, so the caller must have
// released the previous liquid first.
void connectLiquid(HostParticleShader& host, ParticleLiquid& liquid, TimeValue t)
{
    if (!host.parameters().isOn("useliquid", t))
        return;
    CDRUtils::logMessage("set liquid\n");
    INode* node = host.parameters().getNode("liquid");
    if (HostSimulator* simulator = getSimulatorFromNode(node))
        liquid.volume = host.getLiquid(*node, *simulator, t, liquid.frame);
}

void findMaps(const HostParameters& parameters, ParticleShaderMaxData& data, ParticleFlags& flags)
{
    for (const MapParameter& parameter : kMapParameters) {
        // The switch wins over the map: one that is assigned but switched off is treated as
        // missing.
        if (Texmap* map = parameters.isOn(parameter.toggle) ? parameters.getTexmap(parameter.name) : nullptr) {
            data.map(parameter.slot) = map;
            flags.set(parameter.flag);
            // Evaluated at the time stored in `data`, which must be set before the maps are looked
            // for.
            getTexmapValidity(*map, data.time);
        }
    }
}

// One lock for all particle shaders, so no two of them are prepared at once.
KUtils::CriticalSection preparationLock(KUtils::CriticalSection::kNoSpin);

} // namespace

KUtils::CriticalSection& getParticlePreparationLock()
{
    return preparationLock;
}

// The order matters: old data is released first, the settings are read next, and then come the
// steps that build on them. Each early return leaves the liquid released.
void prepareParticleRenderData(HostParticleShader& host, TimeValue t)
{
    const KUtils::ScopedCriticalSection lock(preparationLock);
    IParticleShader3dsMax& shader = *host.shader;
    VolumeShader& volume = *shader.getVolumeShader();
    ParticleShaderCommon& common = shader.getParticleShaderCommon();
    ParticleShaderMaxData& data = shader.getData();
    const HostParameters& parameters = host.parameters();

    // Done before the test for a node, so that a shader that has lost its node does not hold on to
    // its old data.
    volume.releaseVolumeShader();
    common.releaseLiquid();
    if (!data.node)
        return;

    // Both references are renewed before the test for particle systems, so they follow the
    // parameters even when there is nothing to shade.
    volume.gizmoTree = referenceMeshTree(host, "usegizmo", "gizmo", HostParticleShader::kCutterReference);
    common.glassTree = referenceMeshTree(host, "useglass", "glass", HostParticleShader::kGlassReference);
    logPreparation(host, *data.node, t);
    // A map that was switched off since the last time must not leave its pointer behind, as
    // findMaps() only writes the slots of maps in use.
    data.maps = {};
    data.time = t;
    if (parameters.getNodeCount("part_systems") == 0)
        return;

    readParticleSettings(parameters, common.settings, t);
    readVolumeSettings(parameters, volume, t);
    connectLiquid(host, common.liquid, t);
    // Needs the liquid and the `Atmospheric` flag, hence its place after both calls. With a liquid
    // connected but the geometry mode on under Krael, `Atmospheric` is off and so is this flag.
    volume.flags.set(VolumeFlag::MediumAttenuation, common.liquid.volume && volume.flags.has(VolumeFlag::Atmospheric));
    findMaps(parameters, data, common.settings.flags);
    // Comes last, so that nothing read above can overwrite what the node's own properties set.
    shader.readNodeProperties(*data.node);
}
