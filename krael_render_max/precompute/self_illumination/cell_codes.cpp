/*
 * Builds a 16-bit code for each cell and sector, which tells how far the clear space ahead of the
 * cell goes. One set of bits marks the cells with no extinction in or around them, and all sectors
 * share it. For each sector a coder then writes run lengths along the sector's axis and adds flags
 * for space that stays clear up to the region's far end.
 */
#include "precompute/self_illumination/medium.h"

#include "cdrutils/locked_bit_array.h"

using CDRUtils::Vec3i;

namespace {

// Neighbours beyond the grid are skipped and so count as clear: a cell in a corner of the grid
// looks at 8 cells instead of 27.
bool isClearAround(const SelfIllumMedium& medium, const Vec3i& cell)
{
    const Vec3i& size = medium.size;
    for (int z = std::max(cell.z - 1, 0); z <= std::min(cell.z + 1, size.z - 1); ++z)
        for (int y = std::max(cell.y - 1, 0); y <= std::min(cell.y + 1, size.y - 1); ++y)
            for (int x = std::max(cell.x - 1, 0); x <= std::min(cell.x + 1, size.x - 1); ++x)
                if (medium.extinction[cellIndex(size, {x, y, z})] != 0.0f)
                    return false;
    return true;
}

void findEmptyCells(const SelfIllumMedium& medium, LockedBitArray& empty)
{
    const auto& [min, max] = medium.region;
    for (int z = min.z; z <= max.z; ++z)
        for (int y = min.y; y <= max.y; ++y)
            for (int x = min.x; x <= max.x; ++x)
                if (isClearAround(medium, {x, y, z}))
                    empty.set(cellIndex(medium.size, {x, y, z}));
}

/// Writes the codes of one sector, within the region.
class SectorCoder {
public:
    SectorCoder(SelfIllumMedium& medium, const LockedBitArray& empty, SelfIllumSector sector)
        : size_(medium.size), empty_(empty), codes_(medium.cellCodes[size_t(sector)].data()), axes_(sector),
          min_(axes_.fromGrid(medium.region.min)), max_(axes_.fromGrid(medium.region.max))
    {}

    void numberRuns() const
    {
        for (int v = min_.v; v <= max_.v; ++v)
            for (int u = min_.u; u <= max_.u; ++u)
                numberRunsOfColumn(u, v);
    }

    /// From the far end backwards, because a cell inherits from those ahead of it.
    void setStopFlags() const
    {
        // The far end has nothing ahead, so its empty cells start with all flags. A cell that is
        // not empty gets none, which ends the flags of the cells behind it.
        const int farEnd = axes_.step > 0 ? max_.a : min_.a;
        for (int a = farEnd; a >= min_.a && a <= max_.a; a -= axes_.step)
            for (int v = min_.v; v <= max_.v; ++v)
                for (int u = min_.u; u <= max_.u; ++u)
                    if (const int64_t cell = indexOf({a, u, v}); empty_.test(cell))
                        codes_[cell] |= a == farEnd ? CellCode::kAllStopFlags : flagsAhead({a + axes_.step, u, v});
    }

private:
    int64_t indexOf(const SectorCell& cell) const { return cellIndex(size_, axes_.toGrid(cell)); }

    /// Both sectors of an axis have the same runs, and number them from opposite ends.
    void numberRunsOfColumn(int u, int v) const
    {
        for (int start = min_.a; start < max_.a;) {
            int length = 0;
            while (start + length < max_.a && length < CellCode::kRunMask &&
                   empty_.test(indexOf({start + length, u, v})))
                ++length;
            // The number counts the cells left in the run, this one included. By rising a, a run
            // of three reads 3, 2, 1 for a positive step and 1, 2, 3 for a negative one.
            for (int i = 0; i < length; ++i)
                codes_[indexOf({start + i, u, v})] = uint16_t(axes_.step > 0 ? length - i : i + 1);
            start += length + 1;
        }
    }

    /// The flags that hold for the cell behind `ahead`.
    uint16_t flagsAhead(const SectorCell& ahead) const
    {
        uint16_t flags = 0;
        for (const int signV : {-1, 1}) {
            for (const int signU : {-1, 1}) {
                // At the region's edge the clamp puts the cell itself in place of its neighbour,
                // so the edge does not block a flag. Elsewhere all four cells ahead must have it,
                // so a flag vouches for a square that widens by one cell with each step.
                const int u = std::clamp(ahead.u + signU, min_.u, max_.u);
                const int v = std::clamp(ahead.v + signV, min_.v, max_.v);
                flags |= CellCode::stopFlag(signU, signV) & codes_[indexOf(ahead)] &
                         codes_[indexOf({ahead.a, u, ahead.v})] & codes_[indexOf({ahead.a, ahead.u, v})] &
                         codes_[indexOf({ahead.a, u, v})];
            }
        }
        return flags;
    }

    Vec3i size_;
    const LockedBitArray& empty_;
    uint16_t* codes_;
    SectorAxes axes_;
    SectorCell min_, max_;
};

} // namespace

bool SelfIllumMedium::buildCellCodes()
{
    for (auto& codes : cellCodes) {
        codes.clear();
        if (!codes.setExactSize(cellCount(size)))
            return false;
    }
    LockedBitArray empty;
    if (!empty.resize(cellCount(size)))
        return false;

    findEmptyCells(*this, empty);
    for (int sector = 0; sector < kSectorCount; ++sector) {
        const SectorCoder coder(*this, empty, SelfIllumSector(sector));
        // Runs are assigned but flags are or'ed in, so the other order would wipe out flags.
        coder.numberRuns();
        coder.setStopFlags();
    }
    return true;
}
