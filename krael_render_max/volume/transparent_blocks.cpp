#include "volume/transparent_blocks.h"

#include <algorithm>
#include <cmath>

using CDRUtils::Vec3i;
using KUtils::Vector;

namespace {

bool isBlockClear(const LockedBitArray& cells, const Vec3i& size, const Vec3i& block)
{
    Vec3i low, high; // The block and its margin, within the grid; `high` is exclusive.
    for (int axis = 0; axis < 3; ++axis) {
        low[axis] = std::max(block[axis] * TransparentBlocks::kSide - 1, 0);
        high[axis] = std::min((block[axis] + 1) * TransparentBlocks::kSide + 1, size[axis]);
    }
    for (int z = low.z; z < high.z; ++z)
        for (int y = low.y; y < high.y; ++y)
            if (!cells.allSet(cellIndex(size, {low.x, y, z}), cellIndex(size, {high.x, y, z})))
                return false;
    return true;
}

} // namespace

bool TransparentBlocks::prepare(const LockedBitArray& cells, const Vec3i& size)
{
    clear();
    if (cells.empty() || cells.count() != cellCount(size))
        return false;
    const auto blocksAlong = [](int cells) { return (cells + kSide - 1) >> kShift; };
    const Vec3i blocks{blocksAlong(size.x), blocksAlong(size.y), blocksAlong(size.z)};
    if (!reach_.setExactSize(cellCount(blocks)))
        return false;
    gridSize_ = size;
    blocks_ = blocks;
    words_ = cells.words();
    return true;
}

void TransparentBlocks::summariseRow(const LockedBitArray& cells, int64_t row)
{
    const int y = int(row % blocks_.y);
    const int z = int(row / blocks_.y);
    for (int x = 0; x < blocks_.x; ++x)
        reach_[cellIndex(blocks_, {x, y, z})] = isBlockClear(cells, gridSize_, {x, y, z}) ? kMostReach : 0;
}

/// Each entry becomes the least, over the entries of its line up to kMostReach away, of the larger of their distance
/// and their value. Starting from 0 for the blocks that are not clear and kMostReach for the others, one such spread
/// along each axis leaves every block the greatest of the three axis distances to the nearest block that is not clear.
void TransparentBlocks::spreadLine(int axis, int64_t line)
{
    const int low = axis == 0 ? 1 : 0; // The two other axes; lines are numbered with the lower one fastest.
    const int high = axis == 2 ? 1 : 2;
    Vec3i first{};
    first[low] = int(line % blocks_[low]);
    first[high] = int(line / blocks_[low]);
    uint8_t* const entries = &reach_[cellIndex(blocks_, first)];
    const int64_t stride = axis == 0 ? 1 : axis == 1 ? int64_t(blocks_.x) : int64_t(blocks_.x) * blocks_.y;
    const int length = blocks_[axis];

    std::array<uint8_t, kMostReach> behind{}; // The values before the spread of the last kMostReach entries.
    for (int i = 0; i < length; ++i) {
        const uint8_t own = entries[i * stride];
        int least = own;
        for (int distance = 1; distance < least; ++distance) {
            if (i - distance >= 0)
                least = std::min(least, std::max<int>(distance, behind[(i - distance) % kMostReach]));
            if (i + distance < length)
                least = std::min(least, std::max<int>(distance, entries[(i + distance) * stride]));
        }
        behind[i % kMostReach] = own;
        entries[i * stride] = uint8_t(least);
    }
}

void TransparentBlocks::clear()
{
    reach_.clear();
    gridSize_ = blocks_ = {};
    words_ = nullptr;
}

/// A ray that is in, or a little behind, a block of reach r stays among clear blocks up to where it leaves the cube
/// of the blocks within r - 1 of it: it moves away from the faces behind it, towards those ahead. So the walk jumps
/// from cube to cube. Along the axis on which it leaves a cube the next block is known exactly; along the others it
/// is taken from the point, a little ahead (see `kLead`), so that the ray is never behind it by more than the margin
/// covers, and the walk never goes back to a block that it has left, which could make it turn in circles at an edge.
TransparentBlocks::Walk TransparentBlocks::walk(const Vector& origin, const Vector& direction, const Vector& inverse,
                                                float from) const
{
    // Well above what a coordinate below 65536 is rounded by, and well below the margin of a clear block.
    constexpr float kLead = 0.125f;
    const float start[3] = {origin.x, origin.y, origin.z};
    const float along[3] = {direction.x, direction.y, direction.z};
    const float across[3] = {inverse.x, inverse.y, inverse.z}; // The distance from one plane to the next, per cell.
    const int size[3] = {gridSize_.x, gridSize_.y, gridSize_.z};
    const int64_t stride[3] = {1, blocks_.x, int64_t(blocks_.x) * blocks_.y};
    bool down[3];
    float lead[3];
#pragma GCC unroll 3
    for (int axis = 0; axis < 3; ++axis) {
        down[axis] = across[axis] < 0.0f;
        lead[axis] = down[axis] ? -kLead : kLead;
    }
    int block[3];
    const auto findBlocks = [&](float distance) {
#pragma GCC unroll 3
        for (int axis = 0; axis < 3; ++axis) {
            const float ahead = std::max(start[axis] + along[axis] * distance + lead[axis], 0.0f);
            block[axis] = std::min(int(ahead), size[axis] - 1) >> kShift;
        }
    };
    const auto reachOf = [&] { return int(reach_[block[0] + block[1] * stride[1] + block[2] * stride[2]]); };

    findBlocks(from);
    int reach = reachOf();
    const bool clear = reach != 0;
    reach = std::max(reach, 1); // A block that is not clear is left where the ray leaves it.
    float reached = from;
    for (;;) {
        int leaving = 0;
        float exit = INFINITY;
#pragma GCC unroll 3
        for (int axis = 0; axis < 3; ++axis) {
            const int plane = down[axis] ? std::max(block[axis] - reach + 1, 0) << kShift
                                         : std::min((block[axis] + reach) << kShift, size[axis]);
            const float crossing = (float(plane) - start[axis]) * across[axis];
            leaving = crossing < exit ? axis : leaving;
            exit = std::min(crossing, exit);
        }
        reached = std::max(reached, exit);
        const int next = block[leaving] + (down[leaving] ? -reach : reach);
        if (!clear || next < 0 || next >= blocks_[leaving])
            break;
        findBlocks(reached);
        block[leaving] = next;
        reach = reachOf();
        if (reach == 0)
            break;
    }
    return {clear, reached};
}
