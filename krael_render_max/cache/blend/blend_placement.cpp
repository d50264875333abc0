/*
 * Works out how the voxel grids of two frames fit into one. placeFrames() undoes any up-axis turn,
 * uses voxelMapping() to express the first frame's voxels in the second's, and derives the union
 * from the whole-voxel shift between them.
 */
#include "cache/blend/blend_placement.h"

#include "cache/frame_data.h"

#include <algorithm>
#include <array>
#include <cmath>

using KUtils::Transform;
using KUtils::Vector;

namespace {

constexpr float kScaleTolerance = 0.001f;

using Vector3d = std::array<double, 3>;

Vector3d crossInDouble(const Vector& a, const Vector& b)
{
    return {double(a.y) * b.z - double(a.z) * b.y, double(a.z) * b.x - double(a.x) * b.z,
            double(a.x) * b.y - double(a.y) * b.x};
}

double dotInDouble(const Vector3d& a, const Vector& b)
{
    return a[0] * b.x + a[1] * b.y + a[2] * b.z;
}

} // namespace

Transform unturnedGridTransform(const CindraFrameData& frame)
{
    Transform transform = frame.gridTransform;
    // Both vectors are read from the frame and not from the copy, whose m[1] is already
    // overwritten when m[2] is set.
    if (frame.upAxisSwapped) {
        transform.m[1] = frame.gridTransform.m[2];
        transform.m[2] = -frame.gridTransform.m[1];
    }
    return transform;
}

Transform voxelMapping(const Transform& from, const Transform& to)
{
    const Vector3d cofactors[3] = {crossInDouble(from.m[1], from.m[2]), crossInDouble(from.m[2], from.m[0]),
                                   crossInDouble(from.m[0], from.m[1])};
    const double determinant = dotInDouble(cofactors[0], from.m[0]);

    const auto carry = [&](const Vector& voxels, const Vector& offset) {
        Vector3d inObjectSpace;
        for (int axis = 0; axis < 3; ++axis)
            inObjectSpace[axis] = dotInDouble(cofactors[axis], voxels) / determinant;

        Vector result;
        for (int axis = 0; axis < 3; ++axis)
            result[axis] = float(dotInDouble(inObjectSpace, transpose(to.m)[axis]) + offset[axis]);
        return result;
    };
    // A voxel v goes back to object space as inverse(from.m) * (v - from.offset). Its constant
    // part, carried over with to.offset added, is the mapping's offset.
    return {{{carry({1, 0, 0}, {}), carry({0, 1, 0}, {}), carry({0, 0, 1}, {})}}, carry(-from.offset, to.offset)};
}

BlendPlacement placeFrames(const CindraFrameData& a, const CindraFrameData& b)
{
    const Transform transformA = unturnedGridTransform(a);
    const Transform aToB = voxelMapping(transformA, unturnedGridTransform(b));

    const Vector diagonal(1.0f);
    // Voxel sizes 1% apart move the diagonal by about 0.017, well beyond the tolerance.
    if (!aToB.isFinite() || !((aToB.m * diagonal - diagonal).length() <= kScaleTolerance))
        return {.fit = BlendPlacement::Fit::DifferentScale};

    BlendPlacement placement;
    for (int axis = 0; axis < 3; ++axis) {
        // Measured in the second frame's voxels. With a shift of -3 and sizes 10 and 12, the union
        // runs from -3 to 12: resolution 15, offsetA 0, offsetB -3.
        const double shift = std::floor(aToB.offset[axis] + 0.5);
        const double lower = std::min(shift, 0.0);
        const double upper = std::max(shift + a.resolution[axis], double(b.resolution[axis]));
        // Checked in double, before the casts to int32_t could overflow.
        if (upper - lower > INT32_MAX)
            return {.fit = BlendPlacement::Fit::TooLarge};

        placement.resolution[axis] = int32_t(upper - lower);
        placement.offsetA[axis] = int32_t(lower - shift);
        placement.offsetB[axis] = int32_t(lower);
    }
    if (checkedVoxelCount(placement.resolution) < 0)
        return {.fit = BlendPlacement::Fit::TooLarge};

    // A union voxel is the first frame's voxel minus offsetA, hence the subtraction.
    placement.gridTransform = {transformA.m, transformA.offset - placement.offsetA.toVector()};
    return placement;
}
