/*
 * Maps between pixels and points for a perspective camera whose lens may be tilted or shifted. The
 * axes are sheared once, before the base class receives them, so that the pinhole model and the
 * approximator work from the same skewed view. Points arrive in mesh space and are taken back to
 * world space for the projection; directions go the other way.
 */
#include "max/cameras/mesher_camera_physical.h"

using KUtils::Vector;

namespace {

/// Tilt and shift shear the axes, which are deliberately not normalised again.
MesherCameraParams tiltedAndShifted(MesherCameraParams view, const CameraLensParams& lens)
{
    // The new axes are all worked out from the old ones before the call changes any. A
    // shiftHorizontal of 0.1 moves the centre ray 0.1 to the left for each unit ahead.
    view.setTransform(view.position, view.forward - view.right * lens.shiftHorizontal - view.up * lens.shiftVertical,
                      view.up + view.forward * lens.tiltVertical, view.right + view.forward * lens.tiltHorizontal);
    return view;
}

KUtils::PinholeCamera::Lens pinholeLens(const CameraLensParams& lens)
{
    return {
        .aperture = lens.aperture,
        // Rays through the centre of the lens are the same for every positive distance.
        .focusDistance = lens.focusDistance > 0.0f ? lens.focusDistance : 1.0f,
        .centerBias = lens.centerBias,
        .bladeCount = lens.bladeCount,
        .bladeRotation = lens.bladeRotation,
        .anisotropy = lens.anisotropy,
        .zoom = lens.zoom,
    };
}

} // namespace

MesherCameraPhysical::MesherCameraPhysical(const MesherCameraParams& params, const CameraLensParams& lens)
    : MesherCamera(tiltedAndShifted(params, lens)), approximator_(params_, params_.fovHorizontal, params_.fovVertical)
{
    // params_ holds the sheared axes, while the argument params still has the straight ones.
    pinhole_.setTransform(params_.position, params_.forward, params_.up, params_.right);
    pinhole_.setParams(float(params_.width), float(params_.height), params_.fovHorizontal, params_.usablePixelAspect(),
                       pinholeLens(lens));
}

KUtils::Camera::Ray MesherCameraPhysical::worldRay(float x, float y) const
{
    KUtils::Camera::Ray ray;
    pinhole_.getScreenRay(x, y, {}, ray);
    return ray;
}

Vector MesherCameraPhysical::worldToScreen(const Vector& point) const
{
    const Vector inWorld = params_.meshTransformInverse * point;
    const Vector fromCamera = inWorld - params_.position;
    CDRUtils::Vec2f pixel;
    if (!pinhole_.mapToScreen(inWorld, {}, pixel))
        pixel = approximator_.mapToScreen(fromCamera);
    return {pixel.x, pixel.y, fromCamera.length()};
}

Vector MesherCameraPhysical::screenToWorld(float x, float y) const
{
    // Only the matrix part applies, since a direction has no position. With a mesh scale of 0.01
    // the result has length 0.01.
    return params_.meshTransform.m * worldRay(x, y).direction;
}

bool MesherCameraPhysical::intersectAxisPlane(float x, float y, float value, int axis, Vector& hit) const
{
    return intersectWorldRay(worldRay(x, y), value, axis, hit);
}
