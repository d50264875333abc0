#pragma once

#include "cdrutils/string.h"
#include "cdrutils/window/message_box.h"

class HostParameters;
class INode;

/// The value is the warning's bit in the "dontshow" parameter, so saved scenes rely on it.
enum class RenderWarning : int {
    TransparencyLevels = 1,
    NoGridVelocity = 3,
    ChoppyParticles = 7,
    LightCacheWithProgressiveSampler = 9,
    CutterOpenEdges = 10,
    Field3DUnreadable = 11,
    GridDownsampled = 14,
    MaxRayIntensity = 15,
    FullyVisibleFire = 22,
    Field3DOutOfMemory = 24,
    OpenVDBOutOfMemory = 25,
    ChoppyVelocityBlend = 32,
    DamagedCache = 34,
    InstancedFireLights = 35,
    InstancedLightCache = 36,
    InstancedOptimization = 37,
    InstanceTransparencyLevels = 39,
    OvrOutOfMemory = 40,
};

/// Shows a message that the user can mute for the object with these parameters. Off a UI thread it is dropped.
void showRenderWarning(const HostParameters& parameters, const char* text, RenderWarning id,
                       CDRUtils::MessageSeverity severity = CDRUtils::MessageSeverity::Warning);

bool isRenderWarningMuted(const HostParameters& parameters, RenderWarning id);

/// For messages; empty for null.
CDRUtils::CdrString getNodeName(const INode* node);
