/*
 * Ties a volume shader to 3ds Max and to the renderer. Creation pairs the shader with a render
 * instance; preparation then binds the renderer's context, sets the transforms and may switch off
 * features that do not suit the renderer's settings. During shading, render threads call back here
 * for textures, velocity and the render instance to shade under. These callbacks read the data
 * block that preparation has filled, so its matrices, time and channel bindings must be in place
 * before the first sample.
 */
#include "max/volume_shader_max.h"

#include "cache/frame_data.h"
#include "krael/host.h"
#include "max/conversions.h"
#include "max/global_settings.h"
#include "max/lights/fire_light_instance.h"
#include "max/main_plugin/host_simulator.h"
#include "max/node_properties.h"
#include "max/node_transform.h"
#include "max/render_instance.h"
#include "max/render_queries.h"
#include "max/render_warnings.h"
#include "max/texture_sampler.h"

#include <new>

using CDRUtils::CdrString;

VolumeShaderKraelMax* VolumeShaderKraelMax::create(INode* node, SimulatorRenderData* renderData)
{
    std::unique_ptr<VolumeShaderKraelMax> shader(new (std::nothrow) VolumeShaderKraelMax(node, renderData));
    // A shader without its render instance is of no use, so the smart pointer destroys it here,
    // and callers get either a complete shader or null.
    return shader && shader->renderInstance_ ? shader.release() : nullptr;
}

VolumeShaderKraelMax::VolumeShaderKraelMax(INode* node, SimulatorRenderData* renderData)
    : data_{.volumeShader = this, .shader = this, .node = node, .renderData = renderData},
      renderInstance_(new VolumeShaderKraelInstanceMax(*this))
{}

VolumeShaderKraelMax::~VolumeShaderKraelMax() = default;

void VolumeShaderKraelMax::setTransforms(bool bothEnds, const Matrix3& start, const Matrix3& end)
{
    computeMotionBBox(bothEnds);
    shadeInstance.setTransforms(toTransform(start), toTransform(end));
    renderInstance_->objectBox = {{}, {1.0f, 1.0f, 1.0f}};
}

void VolumeShaderKraelMax::showRenderStartWarnings(HostSimulator& simulator, bool quiet)
{
    // `core` is bound by `prepareThreadData` with `withRenderer` set. Without it there is nothing
    // to compare with, and no flag is changed.
    if (!core || !core->settings)
        return;
    const KUtils::RenderSettings& settings = *core->settings;
    const RenderMode mode = simulator.renderMode();
    const CdrString name = getNodeName(data_.node);
    const auto warn = [&](RenderWarning id, const CdrString& text) {
        if (!quiet)
            showRenderWarning(simulator.parameters(), text.ptr(), id);
    };

    // Every sample along a ray is a transparent hit of its own.
    const int levels = KUtils::saturatingCast(gridSize.toVector().length() / params.rendstep);
    if (mode == RenderMode::VolumetricGeometry && settings.maxTransparencyLevels < levels)
        warn(RenderWarning::TransparencyLevels,
             CdrString::formatted("%s: To get better results with Volumetric Geometry mode rendering,\n"
                                  "you may need to increase the Max transparency levels of Krael to about %d.",
                                  name.ptr(), levels));
    if (mode >= RenderMode::HeatHaze)
        return;

    if (settings.globalIllumination && settings.limitRayIntensity && flags.has(VolumeFlag::Emission) &&
        !flags.has(VolumeFlag::AdditionalLights))
        warn(RenderWarning::MaxRayIntensity,
             CdrString::formatted("%s: Rendering in GI mode without using the %s Fire Lights will produce incorrect "
                                  "illumination unless you turn off 'Max ray intens' in Krael.",
                                  name.ptr(), "CindraFX"));

    if (flags.has({VolumeFlag::LightCache, VolumeFlag::Diffuse}) && !isProbabilisticShadingOn() &&
        settings.imageSampler == KUtils::ImageSamplerKind::Progressive) {
        warn(RenderWarning::LightCacheWithProgressiveSampler,
             CdrString::formatted("%s: Using the Progressive sampler with the Volume Light Cache will slow down the "
                                  "rendering considerably.\nThe Volume Light Cache will not be used for this render.",
                                  name.ptr()));
        // This stands outside `warn`, so the light cache goes off even when `quiet` suppresses the
        // message.
        flags.clear(VolumeFlag::LightCache);
    }
}

void VolumeShaderKraelMax::readNodeProperties(INode& node)
{
    readNodeKraelProperties(*this, node);
}

void VolumeShaderKraelMax::prepareThreadData(bool withRenderer)
{
    generator.extraData = renderInstance_->getRendererData();
    shadeData = renderInstance_.get();
    if (!withRenderer)
        return;
    // The context is fetched anew at each call that asks for the renderer, and is null between
    // renders. The pools are sized by the renderer's thread count, so that must be known first.
    core = KUtils::getRenderGlobalContext();
    if (core && core->settings)
        allocBSDFPools(core->settings->threadCount);
}

bool VolumeShaderKraelMax::acquireMotionBlurSettings(TimeValue t, INode* node, const CachedMotionBlur* preset,
                                                     TimeValue& start, TimeValue& end, bool& velocityElement)
{
    // The leading `::` picks the free function. Without it the method would call itself without
    // end.
    return ::acquireMotionBlurSettings(t, node, preset, start, end, velocityElement);
}

Matrix3 VolumeShaderKraelMax::getSimulatorTM(INode* node, TimeValue t)
{
    return ::getSimulatorTM(node, t);
}

KUtils::AColor VolumeShaderKraelMax::SampleTexture(TextureSlot slot, const KUtils::Vector& uvw,
                                                   const KUtils::Vector& gridPoint) const
{
    Texmap* map = data_.texture(slot);
    if (!map)
        return {};
    // The sampler lives for one call and borrows the matrices from the data block, so taking their
    // addresses is enough. It gets no mesh, and so hands `uvw` to the map unchanged for every
    // channel.
    TextureSampler sampler;
    sampler.uvw = toPoint3(uvw);
    sampler.point = toPoint3(gridPoint);
    sampler.pointToWorld = &data_.gridToWorld;
    sampler.pointToObject = &data_.gridToObject;
    // The box starts at zero by default, so only its far corner is set, and it then spans the
    // whole grid in the space of `point`.
    sampler.box.pmax = toPoint3(gridSize.toVector());
    sampler.time = data_.preparedTime;
    const AColor color = map->EvalColor(sampler);
    return {{color.r, color.g, color.b}, color.a};
}

KUtils::Vector VolumeShaderKraelMax::getVelocity(const KUtils::Vector& gridPoint) const
{
    const CindraFrameData* frame = channelFrames[ChannelSlot::Velocity];
    // No frame is bound when the velocity was not wanted or a component was missing; the volume
    // then counts as still.
    if (!frame)
        return {};

    // The passes that walk the grid ask at whole cells, where there is nothing to interpolate.
    const CDRUtils::Vec3i cell{KUtils::saturatingCast(gridPoint.x), KUtils::saturatingCast(gridPoint.y),
                               KUtils::saturatingCast(gridPoint.z)};
    float velocity[3] = {};
    // Casting and comparing tells whole cells from points between them: (3, 4, 5) survives the
    // round trip and is read directly, while (3.5, 4, 5) does not and is interpolated.
    if (cell.toVector() == gridPoint)
        frame->gatherChannels(cell, GridChannels::ChVelX, 3, velocity);
    else
        frame->sampleChannels(gridPoint, GridChannels::ChVelX, 3, velocity);
    // Stored velocities follow the simulation's own speed, so playback speed and the user's scale
    // are applied here, for both ways of reading.
    return KUtils::Vector(velocity[0], velocity[1], velocity[2]) * params.play_speed * params.velocityScale;
}

void* VolumeShaderKraelMax::getHostObject(HostObject which) const
{
    // Any value other than `RenderData` gets the node.
    return which == HostObject::RenderData ? static_cast<void*>(data_.renderData) : data_.node;
}

void VolumeShaderKraelMax::shadeAsSurface(KUtils::KraelContext& context)
{
    renderInstance_->fullShade(context);
}

void VolumeShaderKraelMax::bindRenderInstance(KUtils::KraelContext* context)
{
    if (!context)
        return;
    // A volume that is not atmospheric shades under its own instance. An atmospheric one uses the
    // fire light instance, and if none was made the context keeps the instance it has.
    if (!flags.has(VolumeFlag::Atmospheric))
        context->selectRenderInstance(renderInstance_.get());
    else if (fireLightInstance_)
        context->selectRenderInstance(fireLightInstance_);
}
