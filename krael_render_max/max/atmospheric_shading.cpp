#include "max/atmospheric_shading.h"

#include "krael/shade_context.h"
#include "max/conversions.h"
#include "max/main_plugin/global_render_settings.h"
#include "max/main_plugin/host_volume_atmospheric.h"
#include "max/parameter_limit.h"
#include "max/render_abort.h"
#include "max/volume_shader_3dsmax.h"
#include "shaders/illuminator_krael.h"
#include "volume/box_tree/box_tree.h"
#include "volume/shade_atmos_ray.h"

namespace {

using VolumeList = std::span<VolumeShader* const>;

bool meetsAnyVolume(HostVolumeAtmospheric& effect, const KUtils::Vector& start, const KUtils::Vector& end, float time,
                    int threadIndex)
{
    constexpr float kShortestLengthSqr = 1e-12f;

    const float lengthSqr = (end - start).lengthSqr();
    if (!(lengthSqr >= kShortestLengthSqr))
        return false;
    const float length = std::sqrt(lengthSqr);
    const KUtils::Vector direction = (end - start) / length;

    VolumeShaderBoxTree& tree = effect.getBoxTree();
    if (!tree.enabled || std::ssize(effect.getVolumes()) <= kMaxVolumesWithoutBoxTree)
        return effect.mayIntersect(time, start, direction, length);
    const bool hit = tree.intersectAny(start, direction, 0.0f, length, threadIndex);
    if (!tree.hasFailed())
        return hit;
    abortRenderOutOfMemory();
    return false;
}

/// True when the ray belongs to fire lights that the atmosphere does not shadow; `ownShadow` when to some that it does.
bool isUnshadowedFireLight(const HostVolumeAtmospheric& effect, const KUtils::KraelContext& context, bool& ownShadow)
{
    int32_t own = 0;
    const bool unshadowed = context.ray.light && std::ranges::any_of(effect.getShaders(), [&](const auto& entry) {
                                return entry.node && entry.shader->isFireLightObject(context, &own);
                            });
    ownShadow = ownShadow || own != 0;
    return unshadowed;
}

/// A ray sums its samples one at a time, and places each at a float fraction of its share of the transmittance
/// after the count of those before: beyond this, that fraction keeps too few bits to be random.
constexpr int32_t kMostProbabilisticSamples = 1 << 16;
ParameterLimit samplesLimit("prob_samples", kMostProbabilisticSamples);
ParameterLimit indirectSamplesLimit("prob_samples_gi", kMostProbabilisticSamples);

/// 0 to light every step.
int countProbabilisticSamples(const IParamBlock2* settings, ShadingFlags ray)
{
    if (!settings || !settings->GetInt(GlobalRenderSettings::kProbabilistic))
        return 0;
    const bool rough = ray.hasAny({ShadingFlag::IndirectRay, ShadingFlag::CoarseRay});
    const int samples =
        rough ? indirectSamplesLimit.apply(settings->GetInt(GlobalRenderSettings::kProbabilisticSamplesGI))
              : samplesLimit.apply(settings->GetInt(GlobalRenderSettings::kProbabilisticSamples));
    return samples < 0 ? 1 : samples;
}

/// The volumes that cast a shadow from the context's light: `volumes` itself, or fewer, which are kept in `storage`.
VolumeList findShadowCasters(ShadeContext& context, VolumeList volumes, CDRUtils::CdrArray<VolumeShader*>& storage)
{
    LightDesc* light = context.GetAtmosSkipLight();
    const ExclList* list = light ? light->GetExclList() : nullptr;
    if (!list || !list->TestFlag(ExclList::kAffectsShadowCasting))
        return volumes;

    const auto isExcluded = [&](const VolumeShader* volume) {
        const bool listed = list->FindNode(static_cast<INode*>(volume->getHostObject(HostObject::Node))) >= 0;
        return listed != list->TestFlag(ExclList::kInclude);
    };
    if (std::ranges::none_of(volumes, isExcluded))
        return volumes;
    if (!storage.assign(volumes)) {
        abortRenderOutOfMemory();
        return volumes;
    }
    return {storage.begin(), std::remove_if(storage.begin(), storage.end(), isExcluded)};
}

} // namespace

bool shadeAtmosphericSegment(HostVolumeAtmospheric& effect, ShadeContext& shadeContext, const Point3& p0,
                             const Point3& p1, Color& color, Color& alpha)
{
    const KUtils::KraelShadeContext* kraelShadeContext = KUtils::KraelShadeContext::from(shadeContext);
    if (!kraelShadeContext)
        return false;
    KUtils::KraelContext& context = kraelShadeContext->getKraelContext();
    const auto time = float(kraelShadeContext->getMotionBlurTime());
    const bool isShadow = shadeContext.mode == ShadeMode::Shadow || context.ray.flags.has(KUtils::RayFlag::Shadow);

    // A shadow ray without a parent was shot from the light, as for a shadow map; the volumes expect the opposite.
    const bool reversed = isShadow && !context.parent;
    const KUtils::Vector start = toVector(shadeContext.PointTo(reversed ? p1 : p0, RefFrame::World));
    const KUtils::Vector end = toVector(shadeContext.PointTo(reversed ? p0 : p1, RefFrame::World));
    if (!meetsAnyVolume(effect, start, end, time, context.getThreadData().threadIndex))
        return false;

    bool ownShadow = false;
    const bool fromLight = isShadow || context.ray.flags.has(KUtils::RayFlag::Photon);
    if (fromLight && isUnshadowedFireLight(effect, context, ownShadow))
        return false;

    VolumeShaderKrael::IlluminatorKrael illuminator(context, true);
    illuminator.getCameraParams(illuminator.camera);
    illuminator.beginShading();
    illuminator.flags.set(ShadingFlag::ShadowRay, isShadow);
    if (isShadow)
        illuminator.rayTypeBits.clear(RenderFlag::HiddenFromCamera);

    CDRUtils::CdrArray<VolumeShader*> storage;
    const VolumeList allVolumes = effect.getVolumes();
    const VolumeList volumes = isShadow ? findShadowCasters(shadeContext, allVolumes, storage) : allVolumes;
    // The tree would bring the excluded volumes back.
    VolumeShaderBoxTree* tree = volumes.size() == allVolumes.size() ? &effect.getBoxTree() : nullptr;

    KUtils::Color seen = toKraelColor(color);
    KUtils::Color opacity = KUtils::kBlack;
    shadeAtmosRay(tree, start, end, isShadow ? nullptr : &seen, opacity, illuminator, time, volumes.data(),
                  int(volumes.size()), ownShadow, effect.getPower(),
                  countProbabilisticSamples(effect.getRenderSettings(), illuminator.flags));
    illuminator.endShading();
    color = toMaxColor(seen);
    alpha = toMaxColor(opacity);
    return true;
}
