#pragma once

#include "max/cameras/mesher_camera.h"

/// The plain perspective camera.
class MesherCameraDefault final : public MesherCamera {
public:
    explicit MesherCameraDefault(const MesherCameraParams& params);

    /// z is the depth along the view, and negative behind the camera.
    KUtils::Vector worldToScreen(const KUtils::Vector& point) const override;
    KUtils::Vector screenToWorld(float x, float y) const override;
    bool intersectAxisPlane(float x, float y, float value, int axis, KUtils::Vector& hit) const override;

private:
    float centerX_;
    float centerY_;

    /// Its axes are the steps of one pixel to the right and downwards at unit depth, and the view.
    KUtils::Transform cameraToMesh_;
    KUtils::Transform meshToCamera_;
};
