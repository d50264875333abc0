/*
 * Places a direction in the image by measuring its angles against the axes of the view and scaling
 * them by image size over field of view. Both projections first multiply by the inverse basis that
 * the base constructor stores, after which x, y and z are the shares of right, up and forward.
 */
#include "max/cameras/approximators.h"

#include "max/cameras/angles.h"

using CDRUtils::Vec2f;
using KUtils::Vector;

namespace {

/// The angle from `ahead` towards `side`; a quarter turn when both are zero.
float signedAngle(float side, float ahead)
{
    const float length = Vec2f{side, ahead}.length();
    const float angle = std::acos(KUtils::clampSafe(length > 0.0f ? ahead / length : ahead, -1.0f, 1.0f));
    // The arc cosine ends at half a turn, so the sign of `side` is what extends it to the full
    // circle: side -1 and ahead 0 give minus a quarter turn.
    return side < 0.0f ? -angle : angle;
}

} // namespace

MapToScreenApproximator::MapToScreenApproximator(const MesherCameraParams& view, float fovHorizontal, float fovVertical)
    : width_(view.width), height_(view.height), fovHorizontal_(fovHorizontal), fovVertical_(fovVertical),
      basisInverse_(inverse(KUtils::Matrix{{view.right, view.up, view.forward}}))
{}

Vec2f MapToScreenApproximatorCylinder::mapToScreen(const Vector& direction) const
{
    const Vector local = normalizeOrZero(basisInverse_ * direction);
    const float across = float(width_) * signedAngle(local.x, local.z) / fovHorizontal_;
    const float upwards = linearHeight_ ? local.y * float(height_) / fovVertical_
                                        : std::tan(signedAngle(local.y, local.z)) * float(height_);
    // The centre is a whole pixel, also in an image of odd size.
    return {float(width_ / 2) + across, float(height_ / 2) - upwards};
}

Vec2f MapToScreenApproximatorSphere::mapToScreen(const Vector& direction) const
{
    const Vec2f angles = angularOffset(basisInverse_ * direction);
    // With a width of 640 and a field of 2 radians, a direction 0.5 to the right lands at 640 *
    // (0.5 + 0.25) = 480.
    return {float(width_) * (0.5f + angles.x / fovHorizontal_), float(height_) * (0.5f - angles.y / fovVertical_)};
}
