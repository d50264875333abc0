#include "thinking_particles/operators/grid_space.h"

#include "cache/frame_data.h"

#include <bit>
#include <cstring>

void GridSpace::update(const Matrix3& objectToWorld, const CindraFrameData& frame)
{
    if (std::memcmp(&objectToWorld, &objectToWorld_, sizeof(Matrix3)) == 0 &&
        std::memcmp(&frame.gridTransform, &objectToGrid_, sizeof(Matrix3)) == 0)
        return;

    objectToWorld_ = objectToWorld;
    objectToGrid_ = std::bit_cast<Matrix3>(frame.gridTransform); // Both hold the three axes, then the offset.
    worldToGrid_ = Inverse(objectToWorld_) * objectToGrid_;
    gridToWorld_ = Inverse(worldToGrid_);
}
