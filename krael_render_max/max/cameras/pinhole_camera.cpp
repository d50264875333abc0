/*
 * Turns pixels into rays through a sampled point of the lens, and points back into pixels.
 * setParams() stores the size of a pixel at unit distance, which the projections share, and the
 * camera's transform must be set as well. Both directions take the same lensOffset() for a sample,
 * which is what makes them agree when the image is blurred.
 */
#include "max/cameras/pinhole_camera.h"

#include "max/cameras/angles.h"

using CDRUtils::Vec2f;

namespace KUtils {
namespace {

// Directions more than about 89.94 degrees off a unit forward axis count as not in front, which
// keeps the depth away from 0.
constexpr float kMinVisibleCosine = 0.001f;

Vec2f onCircle(float angle)
{
    return {std::cos(angle), std::sin(angle)};
}

/// The point `turn` of the way round the rim of an aperture of radius 1.
Vec2f onRim(const PinholeCamera::Lens& lens, float turn)
{
    if (lens.bladeCount == 0)
        return onCircle(kTwoPi * turn);

    // A polygon's rim is walked along its straight edges. With 6 blades, a turn of 0.25 gives 1.5:
    // halfway between corners 1 and 2.
    const float blades = float(lens.bladeCount);
    const float blade = std::floor(blades * turn);
    const auto corner = [&](float index) { return onCircle(kTwoPi * index / blades + lens.bladeRotation); };
    return lerp(corner(blade), corner(blade + 1.0f), blades * turn - blade);
}

} // namespace

void PinholeCamera::setParams(float width, float height, float fov, float pixelAspect, const Lens& lens)
{
    width_ = width;
    height_ = height;
    lens_ = lens;
    // 90 degrees over 100 pixels at zoom 1 gives 0.02; a zoom of 2 doubles that and so widens the
    // view.
    pixelWidth_ = 2.0f * std::tan(fov * 0.5f) * lens.zoom / width;
    pixelHeight_ = -pixelWidth_ / pixelAspect;
    // A bias of 1 gives the power 0.5, and -1 gives 2. A sample of u = 0.25 then lies at radius
    // 0.71 or 0.25, instead of 0.5 without bias.
    biasPower_ = lens.centerBias > 0.0f ? 1.0f / (lens.centerBias + 1.0f) : 1.0f - lens.centerBias;
}

Vec2f PinholeCamera::lensOffset(LensSample sample) const
{
    // More than a short cut: at an anisotropy of 1 or -1 the stretch is infinite, and the centre would become NaN.
    if (sample.u == 0.0f)
        return {0.0f, 0.0f};

    // The square root spreads unbiased samples evenly over the area instead of crowding them at
    // the centre.
    const Vec2f point = onRim(lens_, sample.v) * std::sqrt(std::pow(sample.u, biasPower_)) * lens_.aperture;
    const float squeeze = 1.0f - std::abs(lens_.anisotropy);
    if (lens_.anisotropy > 0.0f)
        return {point.x / squeeze, point.y * squeeze};
    return {point.x * squeeze, point.y / squeeze};
}

bool PinholeCamera::getScreenRay(double x, double y, LensSample lens, Ray& ray) const
{
    const Vec2f offset = lensOffset(lens);
    const float focus = lens_.focusDistance;
    // Subtracting the offset makes all rays of a pixel meet at the focus distance, wherever they
    // start on the lens.
    const float across = float(x - width_ * 0.5) * pixelWidth_ * focus - offset.x;
    const float upwards = float(y - height_ * 0.5) * pixelHeight_ * focus - offset.y;
    ray.origin = position_ + right_ * offset.x + up_ * offset.y;
    ray.direction = normalizeOrZero(right_ * across + up_ * upwards + forward_ * focus);
    return true;
}

bool PinholeCamera::mapToScreen(const Vector& point, LensSample lens, Vec2f& pixel) const
{
    pixel = {0.0f, 0.0f};
    const Vector fromCenter = point - position_;
    if (dot(normalizeOrZero(fromCenter), forward_) <= kMinVisibleCosine)
        return false;

    const Vec2f offset = lensOffset(lens);
    const Vector onLens = right_ * offset.x + up_ * offset.y;
    const Vector fromLens = fromCenter - onLens;
    // Follows the line from the lens through the point to the focus distance, then measures that
    // spot from the lens centre. The inverse basis also handles sheared axes, where dot products
    // would not.
    const Vector inFocus = inverseBasis_ * (fromLens * (lens_.focusDistance / dot(forward_, fromLens)) + onLens);
    if (inFocus.z <= 0.0f)
        return false;

    pixel = {inFocus.x / inFocus.z / pixelWidth_ + width_ * 0.5f,
             inFocus.y / inFocus.z / pixelHeight_ + height_ * 0.5f};
    return true;
}

// Ignores the lens offset and does not test the depth; a negative depth gives a negative
// reciprocal.
Vector PinholeCamera::mapFilm(const Vector& point) const
{
    const Vector offset = point - position_;
    const float depth = getDepth(point);
    return {dot(offset, right_) / (depth * pixelWidth_) + width_ * 0.5f,
            dot(offset, up_) / (depth * pixelHeight_) + height_ * 0.5f, 1.0f / depth};
}

} // namespace KUtils
