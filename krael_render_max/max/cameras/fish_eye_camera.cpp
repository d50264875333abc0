/*
 * Traces a pixel's ray from a pinhole to a unit ball and returns the ray reflected there. The work
 * is done in the pinhole's own axes, right, forward and up, with the pinhole at the origin; the
 * result moves to world space at the end. setParams() fixes the pixel steps and the distance of
 * the ball.
 */
#include "max/cameras/fish_eye_camera.h"

#include "max/cameras/angles.h"

#include <algorithm>

namespace KUtils {

void FishEyeCamera::setParams(float width, float height, float fovHorizontal, float fovVertical, const Mirror& mirror)
{
    width_ = width;
    height_ = height;
    // The whole angles, and both over the width, because the renderer frames its picture that way.
    stepX_ = 2.0f * std::tan(fovHorizontal) / width;
    stepY_ = 2.0f * std::tan(fovVertical) / width;
    curve_ = mirror.curve;
    lensScale_ = mirror.lensScale;

    // A unit ball at distance d fills the angle whose sine is 1 / d, so an angle of 30 degrees
    // gives a distance of 2.
    const float distance =
        mirror.autoDistance ? 1.0f / std::sin(std::min(fovHorizontal, fovVertical)) : mirror.distance;
    sphereCenter_ = {0.0f, std::max(distance, 1.0f), 0.0f};
}

bool FishEyeCamera::getScreenRay(double x, double y, LensSample lens, Ray& ray) const
{
    constexpr float kGrazing = 1e-6f;

    Vector origin{};
    if (lens.u != 0.0f)
        origin = Vector(std::cos(kTwoPi * lens.v), 0.0f, std::sin(kTwoPi * lens.v)) * (std::sqrt(lens.u) * lensScale_);
    const Vector direction(-float(x - width_ * 0.5) * stepX_, 1.0f, -float(y - height_ * 0.5) * stepY_);
    // Written before the tests, so that a miss still leaves a finite ray.
    ray = {origin, direction};

    const Vector fromCenter = origin - sphereCenter_;
    const float outside = fromCenter.lengthSqr() - 1.0f;
    const float along = dot(fromCenter, direction);
    const float discriminant = sqr(along) - outside * direction.lengthSqr();
    // The negated comparison also rejects a NaN discriminant.
    if (outside < 0.0f || !(discriminant >= kGrazing))
        return false;

    // The smaller root is the near side of the ball. As the radius is 1, the offset from the
    // centre is already the unit normal.
    const Vector normal = fromCenter + direction * ((-along - std::sqrt(discriminant)) / direction.lengthSqr());
    // With a curve of 1 this is the usual d - 2(n.d)n.
    const Vector reflected = direction * curve_ - normal * (2.0f * (2.0f - curve_) * dot(normal, direction));
    const Matrix toWorld{{right_, forward_, up_}};
    ray = {position_ + toWorld * normal, normalizeOrZero(toWorld * reflected)};
    return true;
}

} // namespace KUtils
