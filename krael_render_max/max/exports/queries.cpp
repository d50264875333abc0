/*
 * Answers the main plug-in's questions about the current renderer, mostly by unpacking the results
 * of the render queries into plain output parameters. The functions that take a ShadeContext
 * dereference it before they test whose it is, so it must not be null.
 */
#include "krael/shade_context.h"
#include "max/exports/exports.h"
#include "max/node_transform.h"
#include "max/render_queries.h"

bool acquireMotionBlurSettingsKrael(TimeValue t, INode* node, TimeValue& start, TimeValue& end, bool& velocityElement)
{
    const MotionBlurSettings settings = getRendererMotionBlur(t, node);
    start = settings.start;
    // The shutter is written even when `on` is false, so callers have to go by the return value.
    end = settings.end;
    velocityElement = settings.velocityElement;
    return settings.on;
}

void checkKraelAssetPath(CDRUtils::CdrString& path)
{
    resolveAssetPath(path);
}

void getSimulatorTFormIncludingXFormKrael(INode* node, TimeValue t, Matrix3* transform)
{
    *transform = getSimulatorTM(node, t);
}

void getKraelMotionBlurTime(ShadeContext* context, float& time)
{
    if (const auto* kraelContext = KUtils::KraelShadeContext::from(*context))
        time = float(kraelContext->getMotionBlurTime());
}

void getKraelThreadIndex(ShadeContext* context, int& threadIndex)
{
    if (const auto* kraelContext = KUtils::KraelShadeContext::from(*context))
        threadIndex = kraelContext->getKraelContext().getThreadData().threadIndex;
}

bool isKraelDRServer()
{
    const KUtils::RenderSettings* settings = getRendererSettings();
    // Without renderer settings the answer is false, as for a machine that renders for itself.
    return settings && settings->distributedServer;
}

void setVolumeInstanceTreeMaxTransp(HostSimulator* simulator)
{
    updateBoxTreeTransparencyLevels(*simulator);
}
