/*
 * Connects the particle code to 3ds Max and to the current render. For geometry, buildFrame()
 * prepares the settings and then builds the particles; the builder calls back here for render
 * flags, motion blur and camera type. The renderer found by getRenderFlags() is kept in `core`,
 * which the log needs. The build also leaves the map space in data_, from which SampleTexture()
 * works during shading.
 */
#include "max/particles/particle_shader_max.h"

#include "krael/host.h"
#include "kutils/progress_callback.h"
#include "max/conversions.h"
#include "max/lights/fire_light_instance.h"
#include "max/main_plugin/host_particle_shader.h"
#include "max/node_properties.h"
#include "max/param_lookup.h"
#include "max/particles/particle_frame.h"
#include "max/particles/particle_render_object.h"
#include "max/render_queries.h"
#include "max/texture_sampler.h"
#include "maxsdk/core.h"

#include <new>

namespace {

/// The values of the renderer's "camera_type" that project onto a plane.
constexpr int kPlanarCameraTypes[] = {0, 5, 7, 8};

} // namespace

void ParticleShaderMaxData::collectSystem(CDRUtils::Job& job, ParticleShaderCommon& common) const
{
    // Null unless the host displaces, even if a displacement exists. All jobs share one reader,
    // which must live until the run has ended.
    HostDisplacement* displacement = host->displaces ? host->displacement : nullptr;
    common.collectParticles(job, {host->currentReader, double(time), host->particleIndices, displacement},
                            collectSettings);
}

ParticleShaderKraelMax::ParticleShaderKraelMax(INode* node, void* hostData, HostParticleShader& host)
    : data_{.node = node, .hostData = hostData, .host = &host}
{}

ParticleShaderKraelMax::~ParticleShaderKraelMax()
{
    // The render object refers to this shader, so it must not outlive it.
    deleteRenderObject();
}

void ParticleShaderKraelMax::printToRenderLog(const char* text)
{
    // Without a renderer the text is dropped. It goes through "%s", so a percent sign in it is not
    // taken for a format.
    if (core && core->settings && core->settings->progress)
        core->settings->progress->print(KUtils::MessageLevel::Log, "%s", text);
}

void ParticleShaderKraelMax::readNodeProperties(INode& node)
{
    readNodeKraelProperties(*this, node);
}

void ParticleShaderKraelMax::getRenderFlags(bool* showProgress, bool* showWarnings)
{
    *showProgress = true;
    *showWarnings = true;
    if (!isKraelCurrentRenderer())
        return;
    // Only progress is hidden during production IPR; warnings are still shown.
    core = KUtils::getRenderGlobalContext();
    *showProgress = !(core && core->settings && KUtils::isProductionIPR(*core->settings));
}

KUtils::KRenderInstance* ParticleShaderKraelMax::createFireLightInstance()
{
    // The assignment frees the previous instance, so a pointer from an earlier call is no longer
    // valid after this.
    data_.fireLightInstance = ::createFireLightInstance(data_.node, flags.has(VolumeFlag::Atmospheric));
    return data_.fireLightInstance.get();
}

KUtils::KRenderObject* ParticleShaderKraelMax::getRenderObject()
{
    // A reference to the host's own pointer, so the new object is stored there. After a failed
    // allocation it stays null and the next call tries again.
    KUtils::KRenderObject*& renderObject = data_.host->renderObject;
    if (!renderObject)
        renderObject = new (std::nothrow) ParticleShaderKraelObjectMax(*this);
    return renderObject;
}

void ParticleShaderKraelMax::deleteRenderObject()
{
    CDRUtils::deleteAndNull(data_.host->renderObject);
}

void ParticleShaderKraelMax::buildFrame(TimeValue t)
{
    HostParticleShader& host = *data_.host;
    if (!isNodeRendered(data_.node) || host.state.has(ParticleShaderState::Disabled) || !host.rendering)
        return;
    // The build takes its time and mode from what the preparation stores, so it has to come
    // second.
    prepareParticleRenderData(host, t);
    buildPerFrameData(host, t);
}

bool ParticleShaderKraelMax::acquireMotionBlurSettings(TimeValue t, INode* node, const CachedMotionBlur* preset,
                                                       TimeValue& start, TimeValue& end, bool& velocityElement)
{
    return ::acquireMotionBlurSettings(t, node, preset, start, end, velocityElement);
}

void ParticleShaderKraelMax::checkCameraType()
{
    Renderer* renderer = GetCOREInterface()->GetCurrentRenderer();
    IParamBlock2* block = nullptr;
    ParamID cameraType = -1;
    // The block is read only once the parameter has been found. Without a renderer or that
    // parameter, the camera counts as planar; a type of 5 does too, while 1 does not.
    settings.depthAlongView = !renderer || !findParamByName("camera_type", *renderer, block, cameraType) ||
                              std::ranges::count(kPlanarCameraTypes, block->GetInt(cameraType)) > 0;
}

KUtils::AColor ParticleShaderKraelMax::SampleTexture(TextureSlot slot, const KUtils::Vector& uvw,
                                                     const KUtils::Vector& mapPoint) const
{
    Texmap* map = data_.map(slot);
    // An empty slot gives opaque black.
    if (!map)
        return {KUtils::kBlack, 1.0f};

    TextureSampler sampler;
    sampler.uvw = sampler.view = toPoint3(uvw); // For the environment map it is a direction.
    sampler.point = toPoint3(mapPoint);
    // The transforms are passed by address, so they must not change while maps are being sampled.
    sampler.pointToWorld = &data_.mapToWorld;
    sampler.pointToObject = &data_.mapToObject;
    sampler.box = data_.mapBox;
    sampler.time = data_.time;
    // The map's own alpha is dropped; the result is always opaque.
    const AColor color = map->EvalColor(sampler);
    return {{color.r, color.g, color.b}, 1.0f};
}

// By node, because the liquid's instances have shaders of their own.
bool ParticleShaderKraelMax::ignoresVolume(const VolumeShader* other) const
{
    return flags.has(VolumeFlag::NoLiquidShadows) && other && liquid.volume &&
           other->getHostObject(HostObject::Node) == liquid.volume->getHostObject(HostObject::Node);
}

void* ParticleShaderKraelMax::getHostObject(HostObject which) const
{
    // Every request other than RenderData is answered with the node.
    return which == HostObject::RenderData ? data_.hostData : data_.node;
}

void ParticleShaderKraelMax::bindRenderInstance(KUtils::KraelContext* context)
{
    const auto* renderObject = static_cast<ParticleShaderKraelObjectMax*>(data_.host->renderObject);
    // An atmosphere is lit under its fire light instance, geometry under the render object's. When
    // there is none, the context keeps the instance it had.
    KUtils::KRenderInstance* instance = flags.has(VolumeFlag::Atmospheric) ? data_.fireLightInstance.get()
                                        : renderObject                     ? renderObject->renderInstance()
                                                                           : nullptr;
    if (context && instance)
        context->selectRenderInstance(instance);
}
