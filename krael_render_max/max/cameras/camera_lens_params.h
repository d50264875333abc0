#pragma once

#include "maxsdk/camera.h"

/// The lens of a physical camera.
struct CameraLensParams {
    float tiltVertical = 0.0f;
    float tiltHorizontal = 0.0f;
    float shiftHorizontal = 0.0f;
    float shiftVertical = 0.0f;
    float zoom = 1.0f;     ///< Scales the extent of the image plane.
    float aperture = 1.0f; ///< The radius.
    float focusDistance = 1800.0f;
    int32_t bladeCount = 0;     ///< 0 for a round aperture.
    float bladeRotation = 0.0f; ///< Radians.
    float centerBias = 0.0f;
    float anisotropy = 0.0f;
};

// Each reader answers false, and leaves `lens` alone, for a camera of another class.

/// For the renderer's physical camera. What it has no parameter for stays as it is.
bool readCameraLensParams(TimeValue t, CameraObject& camera, CameraLensParams& lens);

/// For the physical camera of 3ds Max.
bool readPhysicalCameraParams(TimeValue t, CameraObject& camera, CameraLensParams& lens);
