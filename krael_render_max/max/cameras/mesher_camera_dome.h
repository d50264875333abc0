#pragma once

#include "max/cameras/mesher_camera.h"

/// An angular fish-eye: the angle from the view grows evenly with the distance from the image centre, and reaches half
/// the horizontal field of view in the middle of each border.
class MesherCameraKraelDome final : public MesherCamera {
public:
    /// The switches of the renderer's dome camera.
    struct Flip {
        bool x, y;
    };

    /// `flip` has no effect: only a mirroring mesh transform mirrors the image, and only from left to right.
    MesherCameraKraelDome(const MesherCameraParams& params, Flip flip);

    /// z is the distance in mesh space. Without a field of view, every point gives (0, 0, 1).
    KUtils::Vector worldToScreen(const KUtils::Vector& point) const override;
    KUtils::Vector screenToWorld(float x, float y) const override;
    bool intersectAxisPlane(float x, float y, float value, int axis, KUtils::Vector& hit) const override;

private:
    /// A unit direction in world space.
    KUtils::Vector screenToDirection(float x, float y) const;

    float halfWidth_;
    float halfHeight_;
    float signX_; ///< -1 when the image is mirrored.
    KUtils::Matrix cameraToWorld_;
    KUtils::Matrix worldToCamera_;
};
