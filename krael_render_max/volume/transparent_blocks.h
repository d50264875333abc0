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
class TransparentBlocks {
public:
    static constexpr int kShift = 3;
    static constexpr int kSide = 1 << kShift; ///< Cells along each edge of a block.

    /// Summarises `cells`, a finished map of a grid of `size`, on the worker pool. Without memory the summary is left
    /// empty and the result is false; marches then step through the map cell by cell.
    [[nodiscard]] bool build(const LockedBitArray& cells, const CDRUtils::Vec3i& size);
    void clear();

    /// Whether the summary was built from the bits that `cells` holds now.
    bool describes(const LockedBitArray& cells) const
    {
        return !clear_.empty() && cells.words() == words_ && cells.count() == cellCount(gridSize_);
    }

    bool isClear(const CDRUtils::Vec3i& block) const { return clear_[cellIndex(blocks_, block)] != 0; }

    /// Follows the ray `origin` + s `direction` of the map's cell space (cell c covers [c, c + 1) on each axis) from
    /// distance `from`, where it must lie inside the grid. Answers the distance at which the ray leaves the last of
    /// the clear blocks in a row, or the grid, whichever comes first; `from` when its own block is not clear.
    /// `inverse` is the direction's inverse, finite on every axis.
    float clearUntil(const KUtils::Vector& origin, const KUtils::Vector& direction, const KUtils::Vector& inverse,
                     float from) const;

private:
    CDRUtils::Vec3i gridSize_{};
    CDRUtils::Vec3i blocks_{};
    const uint32_t* words_ = nullptr;
    CDRUtils::CdrArray<uint8_t, int64_t> clear_; ///< One entry a block, x fastest; 1 when clear.
};
