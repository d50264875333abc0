// Light leaves a source through six square pyramids, one around each half-axis. Within one, every cell depends only
// on the plane of cells before it, so one sweep outwards lights them all.
#pragma once

#include "cdrutils/vec.h"

enum class SelfIllumSector { NegX, NegY, NegZ, PosX, PosY, PosZ };
inline constexpr int kSectorCount = 6;

/// A cell as a sector sees it: `a` along its axis, `u` and `v` across. A column is the cells of one u and v.
struct SectorCell {
    int a, u, v;
};

/// The grid's axes in the roles that they have for a sector.
struct SectorAxes {
    int a, u, v;
    int step; ///< Along `a`, away from the source.

    constexpr explicit SectorAxes(SelfIllumSector sector)
        : a(int(sector) % 3), u(a == 0 ? 1 : 0), v(a == 2 ? 1 : 2), step(sector < SelfIllumSector::PosX ? -1 : 1)
    {}

    constexpr SectorCell fromGrid(const CDRUtils::Vec3i& cell) const { return {cell[a], cell[u], cell[v]}; }

    constexpr CDRUtils::Vec3i toGrid(const SectorCell& cell) const
    {
        CDRUtils::Vec3i result{};
        result[a] = cell.a;
        result[u] = cell.u;
        result[v] = cell.v;
        return result;
    }
};
