/*
 * Intersects rays with axis-aligned planes in mesh space, and samples a camera's image to see
 * whether its view of such a plane is unbroken. The world-space variant moves its ray into mesh
 * space and hands it to the mesh-space one.
 */
#include "max/cameras/mesher_camera.h"

using KUtils::Vector;

namespace {

/// Whether `hits(along, line)` holds for at most one run of pixels on the first, the middle and the last line.
template <class Hits>
bool hitsAreContiguous(int32_t lineLength, int32_t lineCount, Hits hits)
{
    const int32_t spacing = (lineCount - 1) / 2;
    for (int64_t line = 0; line < lineCount; line += spacing) {
        int runs = 0;
        bool previous = false;
        for (int32_t along = 0; along < lineLength; ++along) {
            const bool current = hits(float(along), float(line));
            // A run starts where a hit follows a miss, so hit, miss, hit counts 2 and fails.
            if (current && !previous && ++runs > 1)
                return false;
            previous = current;
        }
    }
    return true;
}

} // namespace

bool MesherCamera::hasContiguousPlaneHits(int axis, float value) const
{
    // Keeps the spacing above zero for both rows and columns.
    if (params_.width < 3 || params_.height < 3)
        return true;

    Vector hit;
    const auto alongRow = [&](float x, float y) { return intersectAxisPlane(x, y, value, axis, hit); };
    const auto alongColumn = [&](float y, float x) { return alongRow(x, y); };
    return hitsAreContiguous(params_.width, params_.height, alongRow) &&
           hitsAreContiguous(params_.height, params_.width, alongColumn);
}

void MesherCamera::axisViewBasis(int axis, Vector& forward, Vector& up, Vector& right)
{
    forward = {};
    forward[axis] = -1.0f;
    // A view along Z cannot have Z as its up axis, so Y takes its place.
    up = axis == 2 ? Vector(0.0f, 1.0f, 0.0f) : Vector(0.0f, 0.0f, 1.0f);
    right = {1.0f, 0.0f, 0.0f};
}

bool MesherCamera::intersectMeshRay(const Vector& origin, const Vector& direction, float value, int axis, Vector& hit)
{
    constexpr float kParallel = 1e-6f;
    if (std::abs(direction[axis]) < kParallel)
        return false;

    // From height 10 with a slope of -2, the plane at 0 is met at t = 5.
    const float t = (value - origin[axis]) / direction[axis];
    // Written as a negation so that NaN fails too.
    if (!(t >= 0.0f))
        return false;
    hit = origin + direction * t;
    return true;
}

bool MesherCamera::intersectWorldRay(const KUtils::Camera::Ray& ray, float value, int axis, Vector& hit) const
{
    const KUtils::Transform& toMesh = params_.meshTransform;
    // Directions take the matrix without the translation. They are normalized after it, so that a
    // scaling mesh transform does not shift the parallel threshold.
    return intersectMeshRay(toMesh * ray.origin, normalizeOrZero(toMesh.m * ray.direction), value, axis, hit);
}
