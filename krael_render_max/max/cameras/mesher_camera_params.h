#pragma once

#include "kutils/transform.h"

#include <cstdint>

struct StereoSettings;

/// Where a mesher camera is and what it frames. Angles are in radians. The axes keep the scale of the camera's node.
struct MesherCameraParams {
    int32_t width = 100;
    int32_t height = 100;

    KUtils::Vector position{};
    KUtils::Vector meshPosition{};
    KUtils::Vector forward{1.0f, 0.0f, 0.0f};
    KUtils::Vector up{0.0f, 0.0f, 1.0f};
    KUtils::Vector right{0.0f, 1.0f, 0.0f};
    KUtils::Vector meshForward = forward;
    KUtils::Vector meshUp = up;
    KUtils::Vector meshRight = right;

    float fovHorizontal = 60.0f; ///< Only a placeholder until it is set.
    float fovVertical = 60.0f;
    float pixelAspect = 1.0f; ///< As 3ds Max gives it; see usablePixelAspect().

    KUtils::Transform meshTransform = KUtils::Transform::identity(); ///< World space to mesh space.
    KUtils::Transform meshTransformInverse = KUtils::Transform::identity();

    /// Comes before setTransform(). A singular transform leaves the inverse not finite.
    void setMeshTransform(const KUtils::Transform& transform);

    /// Places the camera in world space, and renews the mesh-space copies.
    void setTransform(const KUtils::Vector& newPosition, const KUtils::Vector& newForward, const KUtils::Vector& newUp,
                      const KUtils::Vector& newRight);

    /// Sizes that were computed: truncates them, and keeps them between 1 and the largest int.
    void setSize(float newWidth, float newHeight);

    void setFieldsOfView(float horizontal, float vertical);

    /// Scales the angle itself by the image's proportions, not its tangent.
    void setFieldOfViewKeepAspect(float horizontal);

    /// Turns the camera into one that sees what both eyes see. May replace `focusDistance`.
    void applyStereo(const StereoSettings& settings, float& focusDistance);

    float usablePixelAspect() const { return pixelAspect != 0.0f ? pixelAspect : 1.0f; }
};
