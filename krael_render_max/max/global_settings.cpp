/*
 * Finds the scene's global render settings among its atmospheric effects, copies them into a
 * simulator and its shaders, and enters volumes in that effect. The settings are looked up anew on
 * each call, and a scene without them counts as non-probabilistic and leaves the simulator
 * unchanged. The remaining functions lead from a node to its simulator and from there to the
 * node's shader.
 */
#include "max/global_settings.h"

#include "max/main_plugin/host_simulator.h"
#include "max/volume_shader_3dsmax.h"
#include "maxsdk/core.h"
#include "volume/box_tree/box_tree.h"
#include "volume/volume_shader.h"

GlobalRenderSettings* findGlobalRenderSettings()
{
    Interface* core = GetCOREInterface();
    // The class ID is what makes the downcast valid, so it has to be compared first.
    for (int i = 0; i < core->NumAtmospheric(); ++i)
        if (Atmospheric* effect = core->GetAtmospheric(i); effect->ClassID() == GlobalRenderSettings::kClassId)
            return static_cast<GlobalRenderSettings*>(effect);
    return nullptr;
}

bool isProbabilisticShadingOn()
{
    GlobalRenderSettings* settings = findGlobalRenderSettings();
    return settings && settings->GetParamBlock(0)->GetInt(GlobalRenderSettings::kProbabilistic) != 0;
}

void copyGlobalRenderSettings(HostSimulator& simulator)
{
    constexpr float kSmallestGamma = 1e-4f;

    GlobalRenderSettings* settings = findGlobalRenderSettings();
    if (!settings)
        return;
    const IParamBlock2& block = *settings->GetParamBlock(0);
    const float gamma = block.GetFloat(GlobalRenderSettings::kGamma);

    HostParameters& parameters = simulator.parameters();
    parameters.setInt("exportasvolgrid", block.GetInt(GlobalRenderSettings::kExportAsVolumeGrid));
    parameters.setFloat("gamma_mult", gamma);
    parameters.setInt("prob_rend", block.GetInt(GlobalRenderSettings::kProbabilistic) != 0);
    parameters.setInt("prob_samples", block.GetInt(GlobalRenderSettings::kProbabilisticSamples));
    parameters.setInt("prob_samples_gi", block.GetInt(GlobalRenderSettings::kProbabilisticSamplesGI));

    // The parameter block above gets the gamma itself, the shaders its inverse: 2 becomes 0.5.
    // Values up to 1e-4 are passed on as they are, so 0 stays 0 instead of dividing by zero.
    settings->inverseGamma = gamma > kSmallestGamma ? 1.0f / gamma : gamma;
    for (IVolumeShader3dsMax* shader : simulator.shaders)
        shader->getVolumeShader()->params.gammaMultiplier = settings->inverseGamma;
}

HostSimulator* getSimulatorFromNode(INode* node)
{
    // A node may refer to an object with modifiers on it; the simulator's interface is asked of
    // the base object underneath.
    Object* object = node && node->GetObjectRef() ? node->GetObjectRef()->FindBaseObject() : nullptr;
    return object ? static_cast<HostSimulator*>(object->GetInterface(HostSimulator::kInterfaceId)) : nullptr;
}

IVolumeShader3dsMax* findShaderOfNode(HostSimulator& simulator, const INode* node)
{
    for (IVolumeShader3dsMax* shader : simulator.shaders)
        if (shader->getData().node == node)
            return shader;
    return nullptr;
}

bool addAtmosphericVolume(GlobalRenderSettings& settings, IVolumeShader3dsMax& shader)
{
    using enum VolumeFlag;
    VolumeShader* volume = shader.getVolumeShader();
    // A volume with none of these flags has nothing to draw. That is no failure, so the result is
    // true although nothing was entered.
    if (!volume->flags.hasAny(
            {GridSet, EmissionFromTexture, FireOpacityFromTexture, TransparencyFromTexture, SurfaceFromTexture}))
        return true;
    // The list comes first because it can refuse: on false the box tree has no entry and
    // `drawnByEffect` is not set.
    if (!settings.volumes.append(volume))
        return false;
    settings.boxTree().addVolume(volume, shader.getWorldBBox());
    volume->drawnByEffect = true;
    return true;
}
