/*
 * Joins a renderer projection to the mesher by converting between mesh and world space around each
 * call. Pixels become rays through the model; points become pixels through the approximator if
 * there is one, otherwise through the model.
 */
#include "max/cameras/mesher_camera_override.h"

using KUtils::Vector;

MesherCameraKraelOverride::MesherCameraKraelOverride(const MesherCameraParams& params,
                                                     std::unique_ptr<KUtils::Camera> model,
                                                     MapToScreenApproximatorHandle approximator, bool limitedView)
    : MesherCamera(params), cameraModel_(std::move(model)), approximator_(std::move(approximator)),
      limitedView_(limitedView)
{
    // The model is used without a null check, here and in the queries, so it must exist.
    cameraModel_->setTransform(params.position, params.forward, params.up, params.right);
}

Vector MesherCameraKraelOverride::worldToScreen(const Vector& point) const
{
    const Vector inWorld = params_.meshTransformInverse * point;
    // The approximator wants a direction from the camera, the model a point in the world.
    const Vector fromCamera = inWorld - params_.position;
    CDRUtils::Vec2f pixel;
    if (approximator_)
        pixel = approximator_->mapToScreen(fromCamera);
    else
        cameraModel_->mapToScreen(inWorld, {}, pixel);
    return {pixel.x, pixel.y, fromCamera.length()};
}

Vector MesherCameraKraelOverride::screenToWorld(float x, float y) const
{
    KUtils::Camera::Ray ray;
    // The answer is ignored: a pixel without a ray still yields a finite direction, though a
    // meaningless one.
    cameraModel_->getScreenRay(x, y, {}, ray);
    return params_.meshTransform.m * ray.direction;
}

bool MesherCameraKraelOverride::intersectAxisPlane(float x, float y, float value, int axis, Vector& hit) const
{
    KUtils::Camera::Ray ray;
    // The plane test runs only for a pixel that has a ray, so a miss leaves `hit` unchanged.
    return cameraModel_->getScreenRay(x, y, {}, ray) && intersectWorldRay(ray, value, axis, hit);
}
