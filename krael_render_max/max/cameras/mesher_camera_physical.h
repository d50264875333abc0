#pragma once

#include "max/cameras/approximators.h"
#include "max/cameras/camera_lens_params.h"
#include "max/cameras/mesher_camera.h"
#include "max/cameras/pinhole_camera.h"

/// A perspective camera whose lens can be tilted, shifted and zoomed.
class MesherCameraPhysical final : public MesherCamera {
public:
    MesherCameraPhysical(const MesherCameraParams& params, const CameraLensParams& lens);

    /// z is the distance in world space. Points that are not in front get an approximate pixel.
    KUtils::Vector worldToScreen(const KUtils::Vector& point) const override;
    KUtils::Vector screenToWorld(float x, float y) const override;
    bool intersectAxisPlane(float x, float y, float value, int axis, KUtils::Vector& hit) const override;

private:
    KUtils::Camera::Ray worldRay(float x, float y) const;

    KUtils::PinholeCamera pinhole_;
    MapToScreenApproximatorSphere approximator_;
};
