/*
 * Derives the maps between world space and grid from the node's and the frame's transforms, and
 * rebuilds them only when the bytes of either have changed.
 */
#include "thinking_particles/operators/grid_space.h"

#include "cache/frame_data.h"

#include <bit>
#include <cstring>

GridSpace::Rows::Rows(const Matrix3& matrix)
{
    for (int index = 0; index < 4; ++index) {
        const Point3& source = matrix.GetRow(index);
        rows_[index][0] = source.x;
        rows_[index][1] = source.y;
        rows_[index][2] = source.z;
        rows_[index][3] = 0.0f;
    }
}

void GridSpace::update(const Matrix3& objectToWorld, const CindraFrameData& frame)
{
    if (std::memcmp(&objectToWorld, &objectToWorld_, sizeof(Matrix3)) == 0 &&
        std::memcmp(&frame.gridTransform, &objectToGrid_, sizeof(Matrix3)) == 0)
        return;

    objectToWorld_ = objectToWorld;
    objectToGrid_ = std::bit_cast<Matrix3>(frame.gridTransform); // Both hold the three axes, then the offset.
    // Points are row vectors, so the left factor applies first: world to object, then object to
    // grid.
    const Matrix3 worldToGrid = Inverse(objectToWorld_) * objectToGrid_;
    worldToGrid_ = Rows(worldToGrid);
    gridToWorld_ = Rows(Inverse(worldToGrid));
}
