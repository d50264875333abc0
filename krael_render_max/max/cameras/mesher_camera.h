#pragma once

#include "max/cameras/camera_model.h"
#include "max/cameras/mesher_camera_params.h"

/// Lets the ocean mesher see the scene as the render camera will. Points and directions are in mesh space; pixels run
/// from the top left corner, with y downwards, and may lie outside the image.
///
/// A camera never changes and keeps nothing of the scene. Its queries neither allocate nor lock, and any number of
/// threads may call them.
class MesherCamera {
public:
    virtual ~MesherCamera() = default;

    /// The pixel in x and y. z is a depth or a distance; each kind says which.
    virtual KUtils::Vector worldToScreen(const KUtils::Vector& point) const = 0;

    /// The direction in which a pixel looks; not of unit length.
    virtual KUtils::Vector screenToWorld(float x, float y) const = 0;

    /// Where a pixel's ray meets the plane on which coordinate `axis` is `value`. False, with `hit` unchanged, when the
    /// ray runs along the plane or away from it.
    virtual bool intersectAxisPlane(float x, float y, float value, int axis, KUtils::Vector& hit) const = 0;

    /// Whether the camera sees only a part of all directions.
    virtual bool isLimitedView() const { return true; }

    /// The image and the view, which may differ from those of the render.
    const MesherCameraParams& params() const { return params_; }

    /// Whether the pixels that see the plane form one run along each border and each centre line of the image.
    bool hasContiguousPlaneHits(int axis, float value) const;

    /// The axes of a view straight down `axis`.
    static void axisViewBasis(int axis, KUtils::Vector& forward, KUtils::Vector& up, KUtils::Vector& right);

protected:
    explicit MesherCamera(const MesherCameraParams& params) : params_(params) {}

    /// intersectAxisPlane() for a ray in mesh space. The length of `direction` only decides what counts as parallel.
    static bool intersectMeshRay(const KUtils::Vector& origin, const KUtils::Vector& direction, float value, int axis,
                                 KUtils::Vector& hit);
    bool intersectWorldRay(const KUtils::Camera::Ray& ray, float value, int axis, KUtils::Vector& hit) const;

    const MesherCameraParams params_;
};
