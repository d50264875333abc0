/*
 * Answers questions about the render in progress from the renderer's global context, and falls
 * back to neutral values when that context or its settings are missing. The other queries build on
 * `getRendererSettings`, so a null from it makes each of them return early or leave its input
 * alone. The shutter comes either from the main plug-in's preset or from the renderer. The box
 * tree update also writes to the scene's global settings, and afterwards decides whether the user
 * should be warned.
 */
#include "max/render_queries.h"

#include "krael/host.h"
#include "max/global_settings.h"
#include "max/main_plugin/host_simulator.h"
#include "max/render_warnings.h"
#include "maxsdk/core.h"
#include "shaders/volume_shader_krael.h"
#include "volume/box_tree/box_tree.h"
#include "volume/shade_atmos_ray.h"

const KUtils::RenderSettings* getRendererSettings()
{
    const KUtils::KraelRenderer* renderer = KUtils::getRenderGlobalContext();
    return renderer ? renderer->settings : nullptr;
}

MotionBlurSettings getRendererMotionBlur(TimeValue t, INode* node)
{
    const KUtils::RenderSettings* settings = getRendererSettings();
    // Between renders the shutter has no length and sits at `t`, with motion blur off, so callers
    // can use both ends without a check.
    if (!settings)
        return {.start = t, .end = t};
    KUtils::KraelRenderer& renderer = *KUtils::getRenderGlobalContext();

    double start = 0.0;
    double end = 0.0;
    // The most specific shutter wins: first the node's own, then the one of the frame being
    // rendered. The settings serve only when neither exists.
    if (KUtils::getMoblurInterval(node, renderer, start, end)) {
        // The node has a shutter of its own.
    } else if (renderer.frame) {
        start = renderer.frame->shutterOpen;
        end = renderer.frame->shutterClose;
    } else {
        // The settings are in frames and the result is in ticks. With 160 ticks per frame, a
        // duration of 1 and a centre of 0.5, the shutter runs from `t` to `t` + 160; with a centre
        // of 0 it runs from `t` - 80 to `t` + 80.
        const double halfDuration = 0.5 * settings->motionBlurDuration;
        start = t + std::trunc((settings->motionBlurCenter - halfDuration) * GetTicksPerFrame());
        end = t + std::trunc((settings->motionBlurCenter + halfDuration) * GetTicksPerFrame());
    }

    const int velocityElement = VolumeShaderKrael::findRenderElement(renderer.find<KUtils::RenderElementList>(),
                                                                     KUtils::RenderElementType::Velocity);
    return {settings->motionBlur, KUtils::saturatingCast(start), KUtils::saturatingCast(end), velocityElement >= 0};
}

bool acquireMotionBlurSettings(TimeValue t, INode* node, const CachedMotionBlur* preset, TimeValue& start,
                               TimeValue& end, bool& velocityElement)
{
    // The preset fills only three fields, so `velocityElement` keeps its default of false.
    const MotionBlurSettings settings =
        preset ? MotionBlurSettings{preset->on != 0, preset->start, preset->end} : getRendererMotionBlur(t, node);
    start = settings.start;
    end = settings.end;
    velocityElement = settings.velocityElement;
    return settings.on;
}

void resolveAssetPath(CDRUtils::CdrString& path)
{
    if (getRendererSettings())
        path.assign(KUtils::getKraelAssetManager().resolvePath(path.ptr()));
}

void updateBoxTreeTransparencyLevels(HostSimulator& simulator)
{
    constexpr int kEnoughVolumesPerRay = 128;

    GlobalRenderSettings* globalSettings = findGlobalRenderSettings();
    if (!globalSettings)
        return;
    const KUtils::RenderSettings* settings = getRendererSettings();
    VolumeShaderBoxTree& tree = globalSettings->boxTree();
    // The tree gets its budget before any of the returns below, so it is up to date even when no
    // warning is due. Without a renderer the budget is -1.
    const int levels = tree.stepBudget = settings ? settings->maxTransparencyLevels : -1;

    const int instances = simulator.shaders.count();
    if (!settings || !tree.enabled || instances <= kMaxVolumesWithoutBoxTree || tree.getMaxVolumeSteps() <= 0)
        return;
    // With 50 levels and 10 steps per volume a ray passes 5 volumes. For 20 instances that is too
    // few, and the message suggests 128 * 50 / 5 = 1280. The check above keeps the divisor
    // positive.
    const int volumesPerRay = std::max(levels / tree.getMaxVolumeSteps(), 1);
    if (volumesPerRay >= kEnoughVolumesPerRay || instances <= volumesPerRay)
        return;
    const auto text = CDRUtils::CdrString::formatted(
        "To get better results with Volumetric mode rendering for many instances,\n"
        "you may need to increase the Max transparency levels of Krael above %d.",
        int(std::min<int64_t>(int64_t(kEnoughVolumesPerRay) * levels / volumesPerRay, INT32_MAX)));
    showRenderWarning(simulator.parameters(), text.ptr(), RenderWarning::InstanceTransparencyLevels);
}

bool isKraelCurrentRenderer()
{
    Renderer* renderer = GetCOREInterface()->GetCurrentRenderer();
    return renderer && (renderer->ClassID() == KUtils::kRendererClassId ||
                        renderer->ClassID() == KUtils::kInteractiveRendererClassId);
}
