/*
 * Converts between pixels and directions by treating the distance from the image centre as an
 * angle from the view. screenToDirection() goes from pixel to world direction, and worldToScreen()
 * undoes it through angularOffset(). The projection itself is done in world space, with mesh space
 * entered or left around it.
 */
#include "max/cameras/mesher_camera_dome.h"

#include "max/cameras/angles.h"

using CDRUtils::Vec2f;
using KUtils::Vector;

MesherCameraKraelDome::MesherCameraKraelDome(const MesherCameraParams& params, Flip)
    : MesherCamera(params), halfWidth_(float(params.width) * 0.5f), halfHeight_(float(params.height) * 0.5f),
      signX_(dot(params.meshForward, cross(params.meshUp, params.meshRight)) < 0.0f ? -1.0f : 1.0f),
      cameraToWorld_{{params.right, params.up / params.usablePixelAspect(), params.forward}},
      worldToCamera_(inverse(cameraToWorld_))
{}

Vector MesherCameraKraelDome::screenToDirection(float x, float y) const
{
    constexpr float kAtCenter = 1e-6f;
    // At the centre the radius is 0, and the division by it below would fail.
    if (std::abs(x - halfWidth_) < kAtCenter && std::abs(y - halfHeight_) < kAtCenter)
        return normalizeOrZero(params_.forward);

    const Vec2f offset{signX_ * (x - halfWidth_) / halfWidth_, (halfHeight_ - y) / halfHeight_};
    const float radius = offset.length();
    // With a field of half a turn, the middle of the right border has radius 1 and an angle of a
    // quarter turn, which looks straight along right.
    const float angle = radius * params_.fovHorizontal * 0.5f;
    const Vec2f side = offset * (std::sin(angle) / radius);
    return normalizeOrZero(cameraToWorld_ * Vector(side.x, side.y, std::cos(angle)));
}

Vector MesherCameraKraelDome::worldToScreen(const Vector& point) const
{
    constexpr float kMinDomeAngle = 1e-4f;
    // The field of view is a divisor below; the negation catches NaN as well.
    if (!(params_.fovHorizontal >= kMinDomeAngle))
        return {0.0f, 0.0f, 1.0f};

    const Vector fromCamera = params_.meshTransformInverse * point - params_.position;
    const Vec2f offset = angularOffset(worldToCamera_ * fromCamera) * (2.0f / params_.fovHorizontal);
    return {halfWidth_ + signX_ * offset.x * halfWidth_, halfHeight_ - offset.y * halfHeight_,
            (params_.meshTransform.m * fromCamera).length()};
}

Vector MesherCameraKraelDome::screenToWorld(float x, float y) const
{
    return params_.meshTransform.m * screenToDirection(x, y);
}

bool MesherCameraKraelDome::intersectAxisPlane(float x, float y, float value, int axis, Vector& hit) const
{
    // Normalized so that the parallel threshold applies to a unit direction.
    return intersectMeshRay(params_.meshPosition, normalizeOrZero(screenToWorld(x, y)), value, axis, hit);
}
