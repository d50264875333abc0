#include "volume/transparent_blocks.h"

#include "cdrutils/parallel.h"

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
    if (!clear_.setExactSize(cellCount(blocks)))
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
        clear_[cellIndex(blocks_, {x, y, z})] = isBlockClear(cells, gridSize_, {x, y, z});
}

bool TransparentBlocks::build(const LockedBitArray& cells, const Vec3i& size)
{
    if (!prepare(cells, size))
        return false;
    CDRUtils::parallelFor("MTFindClearBlocks", rowCount(), nullptr, [&](CDRUtils::Job& job) {
        for (const int64_t row : job.items())
            summariseRow(cells, row);
    });
    return true;
}

void TransparentBlocks::clear()
{
    clear_.clear();
    gridSize_ = blocks_ = {};
    words_ = nullptr;
}

TransparentBlocks::Walk TransparentBlocks::walk(const Vector& origin, const Vector& direction, const Vector& inverse,
                                                float from) const
{
    const Vector start = origin + direction * from;
    Vec3i block;
    for (int axis = 0; axis < 3; ++axis)
        block[axis] = std::clamp(int(start[axis]), 0, gridSize_[axis] - 1) >> kShift;
    const bool clear = isClear(block);

    Vec3i step;
    float crossing[3]; // Where the ray next passes into the neighbouring block along each axis.
    const auto nextCrossing = [&](int axis) {
        const int plane = (block[axis] + (step[axis] > 0)) * kSide;
        return (float(std::min(plane, gridSize_[axis])) - origin[axis]) * inverse[axis];
    };
    for (int axis = 0; axis < 3; ++axis) {
        step[axis] = inverse[axis] < 0.0f ? -1 : 1;
        crossing[axis] = nextCrossing(axis);
    }
    float reached = from;
    do {
        const int axis =
            crossing[0] < crossing[1] ? (crossing[0] < crossing[2] ? 0 : 2) : (crossing[1] < crossing[2] ? 1 : 2);
        reached = std::max(reached, crossing[axis]);
        block[axis] += step[axis];
        if (block[axis] < 0 || block[axis] >= blocks_[axis])
            break;
        crossing[axis] = nextCrossing(axis);
    } while (clear && isClear(block));
    return {clear, reached};
}
