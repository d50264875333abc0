/*
 * Keeps the view in world and mesh space together with the image size and fields of view, and
 * adapts them to stereo. The mesh transform has to be set before the view, because setTransform()
 * derives the mesh-space copies from it and setMeshTransform() does not refresh them.
 * applyStereo() reads the view, size and field of view, so it comes after the other setters.
 */
#include "max/cameras/mesher_camera_params.h"

#include "max/cameras/angles.h"
#include "max/cameras/stereo_settings.h"

#include <algorithm>

using KUtils::Vector;

namespace {

float sidewaysShift(const StereoSettings& settings)
{
    // ShiftBoth stays in the middle; otherwise an eye distance of 6 moves the view 3 to the left
    // or right.
    if (settings.interocularMethod == InterocularMethod::ShiftBoth)
        return 0.0f;
    return settings.eyeDistance * (settings.interocularMethod == InterocularMethod::ShiftLeft ? -0.5f : 0.5f);
}

} // namespace

void MesherCameraParams::setMeshTransform(const KUtils::Transform& transform)
{
    meshTransform = transform;
    meshTransformInverse = inverse(transform);
}

void MesherCameraParams::setTransform(const Vector& newPosition, const Vector& newForward, const Vector& newUp,
                                      const Vector& newRight)
{
    position = newPosition;
    forward = newForward;
    up = newUp;
    right = newRight;
    meshPosition = meshTransform * position;
    meshForward = meshTransform.m * forward;
    meshUp = meshTransform.m * up;
    meshRight = meshTransform.m * right;
}

void MesherCameraParams::setSize(float newWidth, float newHeight)
{
    // At least 1, because the cameras divide by the size.
    width = std::max(KUtils::saturatingCast(newWidth), 1);
    height = std::max(KUtils::saturatingCast(newHeight), 1);
}

void MesherCameraParams::setFieldsOfView(float horizontal, float vertical)
{
    fovHorizontal = horizontal;
    fovVertical = vertical;
}

void MesherCameraParams::setFieldOfViewKeepAspect(float horizontal)
{
    fovHorizontal = horizontal;
    // Scales the angle itself, not its tangent: 640 by 480 with 1.0 across gives 0.75 down.
    if (width != 0 && height != 0)
        fovVertical = float(height) * horizontal / float(width);
}

void MesherCameraParams::applyStereo(const StereoSettings& settings, float& focusDistance)
{
    if (!settings.enabled)
        return;

    // From further back, one frustum holds those of both eyes.
    const bool hasFrustum = fovHorizontal > kMinFieldOfView && fovHorizontal < KUtils::kAlmostPi;
    // An eye distance of 6 and a field of a quarter turn move the view back by 6. Outside the
    // range tested above, the tangent gives no usable distance.
    const float back = hasFrustum ? settings.eyeDistance / std::tan(fovHorizontal * 0.5f) : 0.0f;
    setTransform(position - forward * back + right * sidewaysShift(settings), forward, up, right);

    // Must come before the widening below, which uses the focus distance.
    if (settings.specifyFocus)
        focusDistance = settings.focusDistance;
    // Adds the angle that the eye distance spans at the focus: 6 at a distance of 100 adds about
    // 0.06 radians.
    if (settings.focusMethod && hasFrustum)
        setFieldOfViewKeepAspect(2.0f * std::atan(settings.eyeDistance * 0.5f / focusDistance) + fovHorizontal);

    if (!settings.adjustResolution && settings.view == StereoView::Both) {
        // A reference, so the halving changes the image size itself.
        int32_t& shared = settings.overUnder ? height : width;
        shared = std::max(shared / 2, 1);
        // The halved side has changed the aspect: 960 by 1080 with 0.8 across now gives 0.9 down.
        setFieldOfViewKeepAspect(fovHorizontal);
    }
}
