// The part of the volume shader that makes its fire light the scene.

#include "cdrutils/parallel.h"
#include "max/bridge_globals.h"
#include "max/lights/fire_light_instance.h"
#include "max/lights/fire_lights_max.h"
#include "max/main_plugin/host_fire_light.h"
#include "max/main_plugin/host_simulator.h"
#include "max/node_properties.h"
#include "max/parameter_limit.h"
#include "max/prepare_render_data.h"
#include "max/render_abort.h"
#include "max/volume_shader_max.h"
#include "max/volume_sources.h"
#include "maxsdk/core.h"

namespace {

/// Its square is the number of shadow rays for each lit point, 4096 here, and a render can be aborted only between
/// points: at 256 a small scene with hostile settings took longer than a night. Scenes use 4 to 16.
ParameterLimit subdivsLimit("subdivs", 64, -64);

constexpr int kDefaultThreads = CDRUtils::CdrParallel::kDefaultThreadCount;

FireLightsKrael::Settings readSettings(const HostParameters& parameters, TimeValue t, float radiusScale)
{
    // Larger lights give softer shadows, not more light.
    const float perArea = 1.0f / KUtils::sqr(radiusScale);
    const float scale = radiusScale > 0.0f && std::isfinite(perArea) ? perArea : 0.0f;
    const int subdivs = subdivsLimit.apply(parameters.getInt("subdivs"));
    return {.mode = subdivs != 0 ? FireLightingMode::Sampled : FireLightingMode::Summed,
            .decay = LightDecay(parameters.getInt("al_decay")),
            .cutoff = parameters.getFloat("al_cutoff"),
            .subdivs = subdivs,
            .causticSubdivs = parameters.getInt("csubdivs"),
            .multiplier = parameters.getFloat("lightsmult", t) * scale,
            .ownVolumeMultiplier = parameters.getFloat("lightsmultself", t) * scale};
}

bool hasEmissionSource(const VolumeShader& volume)
{
    return volume.channelSlots[ChannelSlot::Emission].valid || volume.channelSlots[ChannelSlot::Red].valid ||
           volume.flags.hasAny({VolumeFlag::EmissionFromTexture, VolumeFlag::EmissionModulated});
}

/// True when the user has aborted.
bool calcFireLight(VolumeShaderMaxData& data, const HostParameters& parameters, float ownVolumeMultiplier)
{
    VolumeShader& volume = *data.volumeShader;
    const bool lightsOwnSmoke =
        volume.params.selfShadowLights && isNodeRendered(data.node) && parameters.getInt("darg") != VolumeSources::kOff;
    if (lightsOwnSmoke &&
        volume.calcSelfIllumination(volume.params.gridReduction, ownVolumeMultiplier, kDefaultThreads))
        return true;
    return volume.calcAdditionalLights(0, data.fireLights, kDefaultThreads);
}

} // namespace

void VolumeShaderKraelMax::createFireLightNodes(HostSimulator& simulator)
{
    fireLightObject_ = nullptr;
    if (readHostGlobalsFlag(getHostGlobals().flags) || !areFireLightsEnabled(data_, simulator))
        return;

    Interface& max = *GetCOREInterface();
    auto* helper = static_cast<HostFireLight*>(max.CreateInstance(SClass_ID::Light, HostFireLight::kClassId));
    if (!helper)
        return;
    helper->volumeShader = this;
    INode* node = max.CreateObjectNode(helper);
    if (!node) {
        helper->DeleteMe();
        return;
    }
    if (!data_.fireLightNodes.append(node)) {
        max.DeleteNode(node); // Nobody else would, and its light would outlive this shader.
        // The main plug-in calls this as it begins the render, before any render object begins and forgets what was
        // refused until then, so the render would go on without the fire's light.
        return abortRenderOutOfMemory();
    }

    fireLightObject_ = helper;
    node->SetNodeTM(0, Matrix3()); // The lights are in world space.
    node->SetUserPropInt(TEXT("Krael_Caustics_Subdivs"), simulator.parameters().getInt("csubdivs"));
    node->SetUserPropInt(TEXT("Krael_Diffuse_Subdivs"), simulator.parameters().getInt("gisubdivs"));
}

bool VolumeShaderKraelMax::setupFireLightCache(HostSimulator& simulator, TimeValue t)
{
    if (data_.fireLightNodes.empty())
        return true;

    const HostParameters& parameters = simulator.parameters();
    const float radiusScale = parameters.getFloat("radmult", t);
    const FireLightsKrael::Settings settings = readSettings(parameters, t, radiusScale);
    const bool noLights = settings.multiplier == 0.0f && settings.ownVolumeMultiplier == 0.0f;

    data_.fireLights.clear();
    if (!noLights && hasEmissionSource(*this) && calcFireLight(data_, parameters, settings.ownVolumeMultiplier)) {
        requestRenderAbort();
        return false;
    }

    if (FireLightsKraelMax* descriptor = fireLightObject_ ? fireLightObject_->descriptor : nullptr) {
        descriptor->noLights = noLights;
        descriptor->settings = settings;
        descriptor->setLights(data_.fireLights, radiusScale);
    }
    return true;
}

LightKraelInstanceMax* VolumeShaderKraelMax::createFireLightInstance()
{
    fireLightInstance_ = ::createFireLightInstance(data_.node, flags.has(VolumeFlag::Atmospheric)).release();
    return fireLightInstance_;
}

bool VolumeShaderKraelMax::isFireLightObject(const KUtils::KraelContext& context, int32_t* ownShadow) const
{
    const FireLightsKraelMax* descriptor = fireLightObject_ ? fireLightObject_->descriptor : nullptr;
    if (!descriptor || descriptor->lightIdentity() != context.ray.light)
        return false;
    if (!descriptor->atmosphereShadows)
        return true;
    *ownShadow = 1;
    return false;
}
