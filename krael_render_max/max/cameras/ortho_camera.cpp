/*
 * Converts between pixels and parallel rays by measuring along right and up, in fractions of the
 * view's size; the two directions agree for perpendicular unit axes.
 */
#include "max/cameras/ortho_camera.h"

namespace KUtils {

bool OrthoCamera::getScreenRay(double x, double y, LensSample, Ray& ray) const
{
    // At 100 pixels for 400 units, x = 75 starts 100 units to the right.
    const float across = float(x * inverseWidth_ - 0.5) * viewWidth_;
    const float upwards = float(0.5 - y * inverseHeight_) * viewHeight_;
    ray = {position_ + right_ * across + up_ * upwards, forward_};
    return true;
}

bool OrthoCamera::mapToScreen(const Vector& point, LensSample, CDRUtils::Vec2f& pixel) const
{
    const Vector offset = point - position_;
    pixel = {(dot(offset, right_) / viewWidth_ + 0.5f) * width_, (0.5f - dot(offset, up_) / viewHeight_) * height_};
    return getDepth(point) > 0.0f;
}

} // namespace KUtils
