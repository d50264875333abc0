/*
 * Projects with a single matrix whose axes are measured in pixels, so that dividing by depth gives
 * pixel offsets from the image centre directly. The constructor builds the matrix and its inverse;
 * one serves pixel to direction, the other point to pixel.
 */
#include "max/cameras/mesher_camera_default.h"

#include <algorithm>

using KUtils::Vector;

namespace {

KUtils::Transform cameraToWorld(const MesherCameraParams& params)
{
    // The width of a pixel at unit depth: 640 pixels over a quarter turn give 2 / 640 = 0.003125.
    const float pixelWidth = 2.0f * std::tan(params.fovHorizontal * 0.5f) / float(params.width);
    const float pixelHeight = pixelWidth / params.usablePixelAspect();
    return {{{params.right * pixelWidth, params.up * -pixelHeight, params.forward}}, params.position};
}

} // namespace

MesherCameraDefault::MesherCameraDefault(const MesherCameraParams& params)
    : MesherCamera(params), centerX_(float(params.width) * 0.5f), centerY_(float(params.height) * 0.5f),
      cameraToMesh_(params.meshTransform * cameraToWorld(params)), meshToCamera_(inverse(cameraToMesh_))
{}

Vector MesherCameraDefault::worldToScreen(const Vector& point) const
{
    constexpr float kMinDepth = 1e-18f;
    const Vector local = meshToCamera_ * point;
    // The absolute depth keeps a point behind the camera on its own side of the centre, and the
    // minimum avoids a division by zero.
    const float depth = std::max(std::abs(local.z), kMinDepth);
    return {local.x / depth + centerX_, local.y / depth + centerY_, local.z};
}

Vector MesherCameraDefault::screenToWorld(float x, float y) const
{
    return cameraToMesh_.m * Vector(x - centerX_, y - centerY_, 1.0f);
}

bool MesherCameraDefault::intersectAxisPlane(float x, float y, float value, int axis, Vector& hit) const
{
    return intersectMeshRay(params_.meshPosition, screenToWorld(x, y), value, axis, hit);
}
