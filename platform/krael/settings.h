#pragma once

#include "kutils/transform.h"

#include <cstdint>

namespace KUtils {

class ProgressCallback;

enum class ImageSamplerKind : int32_t {
    Fixed = 0,
    Adaptive = 1,
    Progressive = 3,
};

enum class CameraKind : int32_t {
    Perspective = 0,
    Parallel = 1,
};

/// What stays the same through all frames of a render.
struct RenderSettings {
    int32_t threadCount = 1;
    int32_t maxTransparencyLevels = 50;
    ImageSamplerKind imageSampler = ImageSamplerKind::Fixed;
    bool distributedServer = false;
    bool interactive = false;
    ProgressCallback* progress = nullptr;

    bool motionBlur = false;
    float motionBlurDuration = 1.0f;    ///< In frames.
    float motionBlurCenter = 0.5f;      ///< In frames after the render time.
    float shutterEfficiency = 1.0f;     ///< 1 for a shutter that opens at once, 0.5 for one that never stands open.
    bool cachesLitAtShutterOpen = true; ///< Cached lighting must not depend on the time of the ray that asks first.

    bool shadows = true;
    float lightLevel = 1.0f;         ///< The exposure that cut-offs must allow for.
    bool multipleImportance = false; ///< BRDFs sample the lights too, so light samples must be weighted.

    bool globalIllumination = false;
    bool limitRayIntensity = false;
    bool limitGIRayLength = false;
    float giRayLength = 0.0f;

    /// Lighting elements are assembled from whole light paths instead of being written at the first hit.
    bool elementsFromPaths = false;
};

struct CameraSettings {
    CameraKind kind = CameraKind::Perspective;
    Transform cameraToWorld = Transform::identity(); ///< The camera looks down its negative z axis; y is up.
    float fieldOfView = 0.8f;                        ///< Horizontal, in radians.
    float focusDistance = 1.0f; ///< A parallel camera sees what the field of view spans at this distance,
    float zoom = 1.0f;          ///< times this.
    int32_t imageWidth = 1;
    int32_t imageHeight = 1;
};

/// What changes from frame to frame.
struct FrameData {
    double shutterOpen = 0.0; ///< In ticks.
    double shutterClose = 0.0;
    double sceneOffset[3] = {}; ///< Subtracted from every position, to keep floats precise far from the origin.
    CameraSettings camera;
};

} // namespace KUtils
