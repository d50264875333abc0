#pragma once

#include "max/cameras/camera_model.h"

namespace KUtils {

/// The projections whose columns are meridians, evenly spaced around the up axis.
class LongitudeCamera : public Camera {
protected:
    LongitudeCamera(float width, float height, float fovHorizontal);

    /// The ray of column `x` at the latitude with that sine and cosine.
    Ray rayAt(double x, double sinLatitude, double cosLatitude) const;

    float angleStepX_; ///< Turns per column.
};

/// Rows are evenly spaced in latitude.
class SphereCamera final : public LongitudeCamera {
public:
    /// `angleStepY` is in half turns per row.
    SphereCamera(float width, float height, float fovHorizontal, float angleStepY)
        : LongitudeCamera(width, height, fovHorizontal), angleStepY_(angleStepY)
    {}

    bool getScreenRay(double x, double y, LensSample lens, Ray& ray) const override;

    /// Every point is visible. The seam lies straight behind the camera.
    bool mapToScreen(const Vector& point, LensSample lens, CDRUtils::Vec2f& pixel) const override;

private:
    float angleStepY_;
};

/// Rows are evenly spaced in the sine of the latitude. Those past one pole come back in from the other.
class WarpedSphereCamera : public LongitudeCamera {
public:
    /// The sine changes by twice `heightStep` per row.
    WarpedSphereCamera(float width, float height, float fovHorizontal, float heightStep)
        : LongitudeCamera(width, height, fovHorizontal), heightStep_(heightStep)
    {}

    bool getScreenRay(double x, double y, LensSample lens, Ray& ray) const final;

private:
    float heightStep_;
};

/// A warped sphere whose top and bottom rows are `fovVertical` apart.
class PanoramaCamera final : public WarpedSphereCamera {
public:
    PanoramaCamera(float width, float height, float fovHorizontal, float fovVertical)
        : WarpedSphereCamera(width, height, fovHorizontal, std::sin(fovVertical * 0.5f) / height)
    {}
};

} // namespace KUtils
