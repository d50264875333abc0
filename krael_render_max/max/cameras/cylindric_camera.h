#pragma once

#include "max/cameras/camera_model.h"

namespace KUtils {

/// Columns are evenly spaced around the up axis, and rows along it.
class CylindricCamera final : public Camera {
public:
    /// With `perspectiveVertical` all rays start at the camera's position and fan out vertically. Without it they
    /// are level, and start along `linearHeight` world units of the up axis.
    void setParams(float width, float height, float fovHorizontal, float fovVertical, bool perspectiveVertical,
                   float linearHeight);

    bool getScreenRay(double x, double y, LensSample lens, Ray& ray) const override;

private:
    float fovHorizontal_ = 1.0f;
    float verticalScale_ = 1.0f;
    float linearHeight_ = 0.0f;
    bool perspectiveVertical_ = true;
    float inverseWidth_ = 1.0f / width_;
    float inverseHeight_ = 1.0f / height_;
};

} // namespace KUtils
