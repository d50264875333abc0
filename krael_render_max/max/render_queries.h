#pragma once

#include "cdrutils/string.h"
#include "max/volume_shader_3dsmax.h"

namespace KUtils {
struct RenderSettings;
}

// Questions for the renderer at work. Between renders the answers are neutral.

/// Null between renders.
const KUtils::RenderSettings* getRendererSettings();

/// The shutter of a node, which may have one of its own, for the frame at `t`.
MotionBlurSettings getRendererMotionBlur(TimeValue t, INode* node);

/// What the shaders answer the main plug-in: whether motion blur is on, and the shutter. `preset`, unless null,
/// replaces the renderer's settings, and then no velocity element is asked for.
bool acquireMotionBlurSettings(TimeValue t, INode* node, const CachedMotionBlur* preset, TimeValue& start,
                               TimeValue& end, bool& velocityElement);

/// Replaces `path` by the place where the renderer finds that file.
void resolveAssetPath(CDRUtils::CdrString& path);

/// Gives the scene's box tree the renderer's transparency levels, which bound how many volumes a ray can pass, and
/// warns when they may be too few for the simulator's instances.
void updateBoxTreeTransparencyLevels(HostSimulator& simulator);

/// Whether the scene renders with Krael, be it the production or the interactive renderer.
bool isKraelCurrentRenderer();
