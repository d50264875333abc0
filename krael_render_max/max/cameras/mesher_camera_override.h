#pragma once

#include "max/cameras/approximators.h"
#include "max/cameras/mesher_camera.h"

/// Sees through the projection that the renderer puts in place of the scene's camera.
class MesherCameraKraelOverride final : public MesherCamera {
public:
    /// Moves `model` to the view of `params`. `approximator` is null when the model has an inverse of its own.
    MesherCameraKraelOverride(const MesherCameraParams& params, std::unique_ptr<KUtils::Camera> model,
                              MapToScreenApproximatorHandle approximator, bool limitedView);

    /// z is the distance in world space. A pinhole gives pixel (0, 0) for what is not in front of it.
    KUtils::Vector worldToScreen(const KUtils::Vector& point) const override;
    KUtils::Vector screenToWorld(float x, float y) const override;
    bool intersectAxisPlane(float x, float y, float value, int axis, KUtils::Vector& hit) const override;
    bool isLimitedView() const override { return limitedView_; }

private:
    std::unique_ptr<KUtils::Camera> cameraModel_;
    MapToScreenApproximatorHandle approximator_;
    bool limitedView_;
};
