#pragma once

#include "cdrutils/array.h"
#include "cdrutils/locked_bit_array.h"
#include "cdrutils/vec.h"
#include "kutils/vector.h"

#include <cstdint>

/// A coarse summary of the transparent-cell map: the blocks of cells that a march can cross whole.
///
/// A block is clear when every cell in it, and every cell within one cell of it, is marked transparent. That margin
/// is what lets a march trust a walk through the blocks in exact arithmetic for its rounded sample points: a point
/// that lands a little outside a clear block still lies in a transparent cell. Built after the map, read by any
/// number of threads; empty means that no block is known to be clear.
///
/// Each block also keeps its reach: how many blocks away, along any axis, the nearest block that is not clear lies
/// (0 for such a block itself, at most kMostReach). A walk crosses the whole cube of clear blocks around it at once.
class TransparentBlocks {
public:
    static constexpr int kShift = 3;
    static constexpr int kSide = 1 << kShift; ///< Cells along each edge of a block.
    static constexpr int kMostReach = 16;     ///< Blocks, which is as far as a walk looks in one go.

    /// Makes room to summarise `cells`, a finished map of a grid of `size`. Without memory the summary is left empty
    /// and the result is false; marches then step through the map cell by cell. Otherwise every row of blocks must
    /// be summarised, and then every line spread, before a march may read the summary.
    [[nodiscard]] bool prepare(const LockedBitArray& cells, const CDRUtils::Vec3i& size);
    int64_t rowCount() const { return int64_t(blocks_.y) * blocks_.z; }
    /// Finds the clear blocks of one row along x. Threads may summarise different rows at once.
    void summariseRow(const LockedBitArray& cells, int64_t row);
    /// Once every row is summarised: the reach of the blocks, one axis after the other (0, 1, 2). Threads may spread
    /// different lines of one axis at once; every line of an axis must be done before the next axis starts.
    int64_t lineCount(int axis) const { return cellCount(blocks_) / blocks_[axis]; }
    void spreadLine(int axis, int64_t line);

    void clear();

    /// Whether the summary was built from the bits that `cells` holds now.
    bool describes(const LockedBitArray& cells) const
    {
        return !reach_.empty() && cells.words() == words_ && cells.count() == cellCount(gridSize_);
    }

    bool isClear(const CDRUtils::Vec3i& block) const { return reach(block) != 0; }
    int reach(const CDRUtils::Vec3i& block) const { return reach_[cellIndex(blocks_, block)]; }
    /// Whether the block that holds `point`, of the map's cell space and inside the grid, is clear.
    bool isClearAt(const KUtils::Vector& point) const
    {
        return isClear({int(point.x) >> kShift, int(point.y) >> kShift, int(point.z) >> kShift});
    }

    /// How far a ray gets from where it starts.
    struct Walk {
        bool clear; ///< Whether it starts in a clear block.
        float end;  ///< Where it leaves the last of the clear blocks in a row, or the grid; or else its first block.
    };

    /// Follows the ray `origin` + s `direction` of the map's cell space (cell c covers [c, c + 1) on each axis) from
    /// distance `from`, where it must lie inside the grid. `inverse` is the direction's inverse, finite on every axis.
    Walk walk(const KUtils::Vector& origin, const KUtils::Vector& direction, const KUtils::Vector& inverse,
              float from) const;

private:
    CDRUtils::Vec3i gridSize_{};
    CDRUtils::Vec3i blocks_{};
    const uint32_t* words_ = nullptr;
    CDRUtils::CdrArray<uint8_t, int64_t> reach_; ///< One entry a block, x fastest.
};
