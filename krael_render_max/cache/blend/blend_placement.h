#pragma once

#include "cdrutils/vec.h"
#include "kutils/transform.h"

class CindraFrameData;

/// Where two frames lie in the union of their grids. Adaptive grids grow and shrink by whole voxels between frames.
struct BlendPlacement {
    enum class Fit {
        Ok,
        DifferentScale, ///< The voxels differ in size or direction, or a transform is singular or not finite.
        TooLarge,       ///< The frames lie so far apart that no grid can hold both.
    };

    Fit fit = Fit::Ok;
    CDRUtils::Vec3i resolution{};
    CDRUtils::Vec3i offsetA{}; ///< Added to a voxel of the union, gives the same voxel in the first frame.
    CDRUtils::Vec3i offsetB{};
    KUtils::Transform gridTransform{};
};

BlendPlacement placeFrames(const CindraFrameData& a, const CindraFrameData& b);

/// The frame's grid transform as its file states it. Shared frames are turned in place to suit each simulator's up
/// axis, so two sources need not be turned alike; a blend starts out unturned, like any frame just read.
KUtils::Transform unturnedGridTransform(const CindraFrameData& frame);

/// Carries the voxel space of `from` into that of `to`; both map object space to voxels. Worked out in double, because
/// the offsets of large grids nearly cancel. Not finite when `from` is singular.
KUtils::Transform voxelMapping(const KUtils::Transform& from, const KUtils::Transform& to);
