/*
 * Turns a pixel into a ray by rotating the view around the up axis for the column, then tilting or
 * raising the ray for the row. The inverse sizes and the vertical scale are worked out in
 * setParams(), so it has to run before rays are asked for with a new image size.
 */
#include "max/cameras/cylindric_camera.h"

namespace KUtils {

void CylindricCamera::setParams(float width, float height, float fovHorizontal, float fovVertical,
                                bool perspectiveVertical, float linearHeight)
{
    width_ = width;
    height_ = height;
    inverseWidth_ = 1.0f / width;
    inverseHeight_ = 1.0f / height;
    fovHorizontal_ = fovHorizontal;
    // For 640 by 480 and a vertical field of a quarter turn this is 0.75 * 2 * 1 = 1.5.
    verticalScale_ = height / width * 2.0f * std::tan(fovVertical * 0.5f);
    perspectiveVertical_ = perspectiveVertical;
    linearHeight_ = linearHeight;
}

bool CylindricCamera::getScreenRay(double x, double y, LensSample, Ray& ray) const
{
    const float leftwards = float(0.5 - x * inverseWidth_) * fovHorizontal_;
    const float upwards = float(0.5 - y * inverseHeight_);
    const Vector level = forward_ * std::cos(leftwards) - right_ * std::sin(leftwards);
    if (perspectiveVertical_)
        ray = {position_, normalizeOrZero(level + up_ * (upwards * verticalScale_))};
    else
        ray = {position_ + up_ * (upwards * linearHeight_), normalizeOrZero(level)};
    return true;
}

} // namespace KUtils
