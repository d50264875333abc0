#pragma once

#include "max/cameras/camera_model.h"

namespace KUtils {

/// A pinhole that faces away from the scene and sees it in a mirror ball of radius 1 around the camera's position.
/// Pixels that miss the ball have no ray.
class FishEyeCamera final : public Camera {
public:
    struct Mirror {
        bool autoDistance = true; ///< Picks the distance at which the ball fills the narrower field of view.
        float distance = 2.0f;    ///< From the pinhole to the centre of the ball; at least 1.
        float curve = 1.0f;       ///< 1 is a true mirror.
        float lensScale = 0.0f;   ///< The radius of the pinhole.
    };

    FishEyeCamera() { setTransform(position_, forward_, up_, right_); }

    void setParams(float width, float height, float fovHorizontal, float fovVertical, const Mirror& mirror);

    /// Takes the axes of the view, and keeps those of the pinhole: right and forward are turned round.
    void setTransform(const Vector& position, const Vector& forward, const Vector& up, const Vector& right) override
    {
        Camera::setTransform(position, -forward, up, -right);
    }

    bool getScreenRay(double x, double y, LensSample lens, Ray& ray) const override;

private:
    float stepX_ = 0.0f;
    float stepY_ = 0.0f;
    float curve_ = 1.0f;
    float lensScale_ = 0.0f;
    Vector sphereCenter_{0.0f, 2.0f, 0.0f}; ///< From the pinhole, along right, forward and up.
};

} // namespace KUtils
