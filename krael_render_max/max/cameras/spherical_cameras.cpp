/*
 * Maps pixels to directions on a sphere for two cameras that share their columns but not their
 * rows. rayAt() turns a column and a latitude into a ray. SphereCamera spaces its rows evenly in
 * angle, WarpedSphereCamera evenly in the sine of the latitude.
 */
#include "max/cameras/spherical_cameras.h"

#include "max/cameras/angles.h"

namespace KUtils {

// Longitude is 0 to the left, a quarter turn straight ahead and a half turn to the right.

LongitudeCamera::LongitudeCamera(float width, float height, float fovHorizontal)
    : Camera(width, height), angleStepX_(fovHorizontal * kInverseTwoPi / width)
{}

Camera::Ray LongitudeCamera::rayAt(double x, double sinLatitude, double cosLatitude) const
{
    // The middle column gives a quarter turn, straight ahead. With a full turn across the image,
    // the left edge gives minus a quarter turn, straight behind.
    const double longitude = (x - width_ * 0.5) * angleStepX_ * kTwoPi + kHalfPi;
    const float across = float(-cosLatitude * std::cos(longitude));
    const float ahead = float(cosLatitude * std::sin(longitude));
    return {position_, normalizeOrZero(right_ * across + forward_ * ahead + up_ * float(sinLatitude))};
}

bool SphereCamera::getScreenRay(double x, double y, LensSample, Ray& ray) const
{
    const double latitude = (height_ * 0.5 - y) * angleStepY_ * kPi;
    ray = rayAt(x, std::sin(latitude), std::cos(latitude));
    return true;
}

bool SphereCamera::mapToScreen(const Vector& point, LensSample, CDRUtils::Vec2f& pixel) const
{
    const Vector direction = normalizeOrZero(point - position_);
    float longitude = std::atan2(dot(direction, forward_), -dot(direction, right_));
    // Moves the seam from the right side to behind the camera: -135 degrees becomes 225.
    if (longitude < -kHalfPi)
        longitude += kTwoPi;
    // Rounding can push the product just past 1, where asin() would give NaN.
    const float latitude = std::asin(clampSafe(dot(direction, up_), -1.0f, 1.0f));
    pixel = {(longitude * kInverseTwoPi - 0.25f) / angleStepX_ + width_ * 0.5f,
             height_ * 0.5f - latitude * kInversePi / angleStepY_};
    return true;
}

bool WarpedSphereCamera::getScreenRay(double x, double y, LensSample, Ray& ray) const
{
    double sinLatitude = 2.0 * (height_ * 0.5 - y) * heightStep_;
    // Rows beyond a pole wrap round to the other one: 1.2 becomes -0.8. This also keeps the square
    // root below real.
    if (std::abs(sinLatitude) > 1.0)
        sinLatitude = std::remainder(sinLatitude, 2.0);
    ray = rayAt(x, sinLatitude, std::sqrt(1.0 - sqr(sinLatitude)));
    return true;
}

} // namespace KUtils
