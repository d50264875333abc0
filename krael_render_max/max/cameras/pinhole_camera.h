#pragma once

#include "max/cameras/camera_model.h"

namespace KUtils {

/// The perspective projection, with depth of field.
class PinholeCamera final : public Camera {
public:
    struct Lens {
        float aperture = 0.0f;      ///< The radius.
        float focusDistance = 1.0f; ///< Must be positive.
        float centerBias = 0.0f;    ///< Positive values push the samples towards the rim.
        int32_t bladeCount = 0;     ///< 0 for a round aperture.
        float bladeRotation = 0.0f;
        float anisotropy = 0.0f; ///< From -1 to 1; positive values stretch the aperture sideways.
        float zoom = 1.0f;       ///< Scales the extent of the image plane.
    };

    void setParams(float width, float height, float fov, float pixelAspect, const Lens& lens);

    bool getScreenRay(double x, double y, LensSample lens, Ray& ray) const override;

    /// The exact inverse of getScreenRay(). A point that is not in front gives (0, 0) and false.
    bool mapToScreen(const Vector& point, LensSample lens, CDRUtils::Vec2f& pixel) const override;

    /// The pixel of a point and the reciprocal of its depth, for perpendicular unit axes.
    Vector mapFilm(const Vector& point) const;

private:
    /// From the centre of the lens, along right and up.
    CDRUtils::Vec2f lensOffset(LensSample sample) const;

    Lens lens_;
    float pixelWidth_ = 1.0f;   ///< At unit distance.
    float pixelHeight_ = -1.0f; ///< Negative, because rows run downwards.
    float biasPower_ = 1.0f;
};

} // namespace KUtils
