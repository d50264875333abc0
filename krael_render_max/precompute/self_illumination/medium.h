#pragma once

#include "cdrutils/array.h"
#include "precompute/self_illumination/sectors.h"

#include <array>

/// A box of cells, both ends included. It starts empty.
struct CellRegion {
    CDRUtils::Vec3i min{INT32_MAX, INT32_MAX, INT32_MAX};
    CDRUtils::Vec3i max{INT32_MIN, INT32_MIN, INT32_MIN};

    bool empty() const { return min.x > max.x; }
    bool spans(int axis, int coordinate) const { return coordinate >= min[axis] && coordinate <= max[axis]; }
    bool contains(const CDRUtils::Vec3i& cell) const
    {
        return spans(0, cell.x) && spans(1, cell.y) && spans(2, cell.z);
    }

    void add(const CDRUtils::Vec3i& cell)
    {
        for (int axis = 0; axis < 3; ++axis) {
            min[axis] = std::min(min[axis], cell[axis]);
            max[axis] = std::max(max[axis], cell[axis]);
        }
    }
};

/// What a row of one sector needs to know to cross empty space. A cell is empty when neither it nor any of its 26
/// neighbours has smoke; the clear cells next to smoke have to be lit, because the lookup filter reaches them.
struct CellCode {
    /// How many empty cells there are from this one on, in the sector's direction.
    static constexpr uint16_t kRunMask = 0x0fff;
    static constexpr uint16_t kAllStopFlags = 0xf000;

    /// Set when all is empty in the cone that opens from the cell towards that quadrant: its rows may end there.
    static constexpr uint16_t stopFlag(int signU, int signV) { return 0x1000 << ((signU < 0) + 2 * (signV < 0)); }
};

/// The smoke at the resolution of the self-illumination map.
struct SelfIllumMedium {
    CDRUtils::Vec3i size{};
    CDRUtils::CdrArray<float, int64_t, true> extinction; ///< Logarithm of each cell's transmittance; 0 when clear.
    CellRegion region;                                   ///< Around the cells that are not clear.
    std::array<CDRUtils::CdrArray<uint16_t, int64_t, true>, kSectorCount> cellCodes;

    /// Derives `cellCodes` from the rest. False when memory runs out.
    [[nodiscard]] bool buildCellCodes();
};
