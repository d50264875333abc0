#pragma once

#include "max/cameras/camera_model.h"

namespace KUtils {

/// Parallel rays from a rectangle around the camera's position.
class OrthoCamera final : public Camera {
public:
    /// The view's size is in world units.
    OrthoCamera(float width, float height, float viewWidth, float viewHeight)
        : Camera(width, height), viewWidth_(viewWidth), viewHeight_(viewHeight)
    {}

    bool getScreenRay(double x, double y, LensSample lens, Ray& ray) const override;

    /// Points behind the view are projected too, but answer false.
    bool mapToScreen(const Vector& point, LensSample lens, CDRUtils::Vec2f& pixel) const override;

private:
    float viewWidth_;
    float viewHeight_;
    float inverseWidth_ = 1.0f / width_;
    float inverseHeight_ = 1.0f / height_;
};

} // namespace KUtils
