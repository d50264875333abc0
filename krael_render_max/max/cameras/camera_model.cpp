/*
 * Holds the position and axes that the projections build on, and keeps the inverse basis in step
 * with them.
 */
#include "max/cameras/camera_model.h"

namespace KUtils {

bool Camera::mapToScreen(const Vector&, LensSample, CDRUtils::Vec2f& pixel) const
{
    pixel = {0.0f, 0.0f};
    return true;
}

void Camera::init(const Vector& position, const Vector& target, const Vector& upHint)
{
    const Vector forward = normalize(target - position);
    // The order of the factors fixes the handedness: forward +Y with hint +Z gives right +X. A
    // hint along the view would give a zero vector here.
    const Vector right = normalize(cross(forward, upHint));
    setTransform(position, forward, normalize(cross(right, forward)), right);
}

void Camera::setTransform(const Vector& position, const Vector& forward, const Vector& up, const Vector& right)
{
    position_ = position;
    forward_ = forward;
    up_ = up;
    right_ = right;
    inverseBasis_ = inverse(Matrix{{right, up, forward}});
}

} // namespace KUtils
