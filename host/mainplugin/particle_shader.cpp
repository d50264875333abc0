#include "host/mainplugin/particle_shader.h"

#include "cache/frame_registry.h"
#include "host/mainplugin/bridge.h"
#include "host/mainplugin/cached_particles.h"
#include "host/mainplugin/parameter_table.h"
#include "krael/render_object.h"
#include "max/conversions.h"
#include "max/global_settings.h"
#include "max/node_properties.h"
#include "max/node_transform.h"
#include "max/particles/particle_frame.h"
#include "max/particles/particle_shader_3dsmax.h"
#include "max/prepare_render_data.h"
#include "max/render_abort.h"
#include "max/render_frame.h"
#include "maxsdk/core.h"
#include "shaders/particles/particle_shader_common.h"

#include <stdexcept>

namespace MainPlugin {
namespace {

constexpr const char* kSystemsName = "part_systems";

const ParamBlockDesc2& particleParameters()
{
    using namespace Define;
    static const ParamBlockDesc2 description = numbered({
        {.name = kSystemsName, .type = ParamType::Node, .isTable = true},
        choice("mode", 3, 4),
        toggle("geommode", false),
        choice("subgroup", 0, 4),
        number("szlimit", 1.0f),
        number("vertoffs", 0.0f),

        number("szmul", 1.0f),
        number("szadd", 0.0f),
        toggle("szmul_pa", false),
        number("szvar", 0.0f),
        number("szdist", 1.0f),
        number("cntmul", 1.0f),
        choice("cntmul_inc_meth", 1, 1),
        integer("cntmul_inc_nbrs", 6),

        gray("color", 0.8f),
        choice("scattering", 2, 3),
        number("difmul", 1.0f),
        toggle("lightcache", false),
        fraction("subred", 0.0f),
        toggle("usecolormap", false),
        texture("colormap"),

        number("ri", 2.0f),
        integer("bounces", 1),
        number("minw", 0.01f),
        number("hlwidth", 0.5f),
        number("hlmult", 1.0f),
        number("pvar", 0.0f),
        toggle("optimize", false),
        toggle("usereflmap", false),
        texture("reflmap"),
        toggle("useenvmap", false),
        texture("envmap"),

        number("ptAlpha", 0.5f),
        number("ptSize", 1.0f),
        number("ptSizeExtra", 0.0f),
        number("ptShadStren", 1.0f),
        toggle("ignoresize", false),

        number("fogres", 1.0f),
        number("fogmult", 1.0f),
        number("fogmult_legacy", 1.0f),

        choice("moblur", 0, 2),
        number("velmult", 1.0f),
        number("mbstep", 0.25f),
        integer("mblimit", 10),

        toggle("useliquid", false),
        Define::node("liquid"),
        toggle("nolqshadows", false),
        toggle("usegizmo", false),
        Define::node("gizmo"),
        toggle("invgizmo", false),
        toggle("useglass", false),
        Define::node("glass"),
        muteBits(),
    });
    return description;
}

/// The object of a node that stands for one particle system of a cache.
class ParticleGroup final : public Object {
public:
    static constexpr Class_ID kClassId{0x2d5c0b33, 0x6a1f47e9};

    explicit ParticleGroup(std::string name) : systemName(std::move(name)) {}
    Class_ID ClassID() override { return kClassId; }

    const std::string systemName;
};

template <typename T>
T* objectOf(const INode* node)
{
    Object* object = node && node->GetObjectRef() ? node->GetObjectRef()->FindBaseObject() : nullptr;
    return object && object->ClassID() == T::kClassId ? static_cast<T*>(object) : nullptr;
}

} // namespace

ParticleShader::ParticleShader(const Bridge& bridge, std::string cachePattern) : bridge_(bridge)
{
    ReplaceReference(kBlockReference, CreateParameterBlock2(&particleParameters(), this));
    ReplaceReference(kCacheReference, new Simulator(nullptr, std::move(cachePattern)));
}

ParticleShader::~ParticleShader()
{
    RenderEnd(0);
}

ParticleShader* ParticleShader::from(INode& node)
{
    return objectOf<ParticleShader>(&node);
}

INode& ParticleShader::node()
{
    for (int i = 0; i < GetCOREInterface()->NumNodes(); ++i)
        if (INode* candidate = GetCOREInterface()->GetNode(i); from(*candidate) == this)
            return *candidate;
    throw std::logic_error("the particle shader has no node");
}

void ParticleShader::addSystem(const std::string& name)
{
    parameters_.set(kSystemsName,
                    GetCOREInterface()->CreateObjectNode(new ParticleGroup(name), ToMSTR(name.c_str()).data()));
}

namespace {

/// What a user can choose from instead.
std::string listSystems(const CindraFrameData& frame)
{
    if (frame.particleSystems.count() == 0)
        return "the file holds none";
    std::string names;
    for (const CindraFramePartSys& system : frame.particleSystems)
        names += (names.empty() ? "'" : ", '") + std::string(system.name.ptr()) + "'";
    return "the file holds " + names;
}

} // namespace

void ParticleShader::loadFrame(TimeValue t)
{
    cache().loadFrame(t);
    CindraFrameData* frame = cache().frameLoader.currentFrame;
    if (!frame)
        return;
    indexSystems(*frame);
    if (parameters_.getNodeCount(kSystemsName) == 0) {
        for (const CindraFramePartSys& system : frame->particleSystems)
            addSystem(system.name.ptr());
    }

    const auto fail = [&](const std::string& reason) { throw std::runtime_error(frame->path.ptr() + (": " + reason)); };
    for (int i = 0; i < parameters_.getNodeCount(kSystemsName); ++i) {
        const INode* group = parameters_.getNode(kSystemsName, t, i);
        CindraFramePartSys* system = findSystem(group);
        if (const auto* named = objectOf<ParticleGroup>(group); named && !system)
            fail("no particle system is called '" + named->systemName + "'; " + listSystems(*frame));
        if (system && system->count > 0 && !system->getChannelData(ParticleChannels::Position, false))
            fail("the positions of '" + std::string(system->name.ptr()) + "' are missing or damaged");
    }
}

int64_t ParticleShader::particleCount()
{
    int64_t count = 0;
    for (int i = 0; i < parameters_.getNodeCount(kSystemsName); ++i)
        if (const CindraFramePartSys* system = findSystem(parameters_.getNode(kSystemsName, 0, i)))
            count += std::max<int64_t>(system->count, 0);
    return count;
}

CindraFramePartSys* ParticleShader::findSystem(const INode* system)
{
    const ParticleGroup* group = objectOf<ParticleGroup>(system);
    CindraFrameData* frame = cache().frameLoader.currentFrame;
    if (!group || !frame)
        return nullptr;
    const char* const name = group->systemName.c_str(); // Names compare as the frame compares them, to a null.
    const auto indexed = [&]() -> CindraFramePartSys* {
        const auto found = systemsByName_.find(name);
        if (found == systemsByName_.end() || found->second >= frame->particleSystems.count())
            return nullptr;
        CindraFramePartSys* named = frame->getParticleSystemAt(found->second);
        return named->name == name ? named : nullptr;
    };
    if (CindraFramePartSys* named = indexed())
        return named;
    indexSystems(*frame); // The frame may have changed since.
    return indexed();
}

void ParticleShader::indexSystems(const CindraFrameData& frame)
{
    systemsByName_.clear();
    for (int index = 0; index < frame.particleSystems.count(); ++index)
        systemsByName_.try_emplace(frame.particleSystems[index].name.ptr(), index);
}

HostParticleSystem* ParticleShader::createReader(INode* system)
{
    const CindraFrameData* frame = cache().frameLoader.currentFrame;
    if (!frame)
        return nullptr;
    return new CachedParticles(findSystem(system), *frame, toTransform(getSimulatorTM(&node(), renderTime_)));
}

VolumeShader* ParticleShader::getLiquid(INode& node, HostSimulator& simulator, TimeValue t, CindraFrameData*& frame)
{
    IVolumeShader3dsMax* liquidShader = findShaderOfNode(simulator, &node);
    if (!liquidShader)
        return nullptr;
    // The liquid's own turn may be yet to come.
    prepareRenderData(simulator, Simulator::from(simulator).frameNotes, *liquidShader, t,
                      isVolumetricMode(simulator.renderMode()), kPrepareForRender);
    VolumeShader& liquid = *liquidShader->getVolumeShader();

    if (CindraFrameData* current = simulator.frameLoader.currentFrame) {
        frame = acquireFrameData(current, false);
        frame->getGridChannel(GridChannels::ChT); // Sampling does not decompress.
    }
    // The surface is kept whether or not it moves, as the switch alone says whether particles follow it.
    liquidDisplacement_.liquid = &liquid;
    liquidDisplacement_.transform = liquid.getWorldToGridTransform(0.0f);
    liquidDisplacement_.rotation = liquid.getObjectTransform(0.0f).m;
    displacement = &liquidDisplacement_;
    displaces = liquid.flags.has(VolumeFlag::DisplacementReady);
    return &liquid;
}

KUtils::Vector ParticleShader::LiquidDisplacement::sample(int, const KUtils::Vector& gridPoint, float, int) const
{
    // The liquid is looked up at the offset, so it appears moved the other way.
    return -liquid->getDisplacementOffset(gridPoint, 0.0f).offset;
}

VolumeShader* ParticleShader::buildAtmosphere(TimeValue t)
{
    if (!shader || parameters_.isOn("geommode") || !isNodeRendered(&node()))
        return nullptr;
    prepareParticleRenderData(*this, t);
    bridge_.atmosParticleBuildPerFrameData(this, t);
    VolumeShader* volume = shader->getVolumeShader();
    return volume->flags.has(VolumeFlag::GridSet) ? volume : nullptr;
}

void* ParticleShader::GetInterface(uint32_t id)
{
    return id == KUtils::kRenderObjectInterface && shader ? shader->getRenderObject() : nullptr;
}

void ParticleShader::RenderBegin(TimeValue t)
{
    if (std::exchange(rendering, true))
        return;
    renderTime_ = t;
    loadRenderFrame(cache(), cache().frameNotes, t);
    shader = bridge_.createParticleShaderKraelMax(&node(), nullptr, this);
    if (!shader || !shader->getParticleShaderCommon().sizeByAge.assign(sizeByAge_))
        abortRenderOutOfMemory();
}

void ParticleShader::RenderEnd(TimeValue)
{
    rendering = false;
    displaces = false;
    displacement = nullptr;
    bridge_.deleteParticleShaderKraelMax(std::exchange(shader, nullptr));
}

} // namespace MainPlugin
