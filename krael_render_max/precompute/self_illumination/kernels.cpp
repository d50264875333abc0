// The order in which a sector's columns are lit. It runs from the axis outwards, so that a row finds its neighbours
// finished, and stops where the light has died out:
//
//         v                        0  the source's own row
//         E e e Q e                E  the walks along the two lines through it
//         E e Q e e                Q  the diagonal of a quadrant, which goes one column further with each call
//         E Q e e e                e  the two walks that each of those starts
//         0 E E E E  u
//
// A row starts on the pyramid's surface, so every step across the columns is also one along the axis.

#include "precompute/self_illumination/row.h"

namespace {

template <SelfIllumSector Sector, int StepU, int StepV>
constexpr SectorCell outwards(const SectorCell& cell, int steps = 1)
{
    return {cell.a + SectorAxes(Sector).step * steps, cell.u + StepU * steps, cell.v + StepV * steps};
}

} // namespace

template <SelfIllumSector Sector, SelfIllumMode Mode>
[[gnu::noinline]] int MTCalcSelfIllumMap::propagateRow(const Sweep<Sector>& sweep, const SectorCell& start) const
{
    if (!sweep.claimScratch(start)) [[unlikely]]
        return 0;
    Row<Sector, Mode> row(*this, sweep, start);
    row.march();
    row.addLight();
    sweep.column(start.u, start.v).written = row.steps;
    return row.lastLit;
}

template <SelfIllumSector Sector, int StepU, int StepV>
[[gnu::noinline]] int MTCalcSelfIllumMap::propagateEdge(const Sweep<Sector>& sweep, SectorCell start) const
{
    for (int rows = 1;; ++rows) {
        const int lit = mode_ == SelfIllumMode::Ramp ? propagateRow<Sector, SelfIllumMode::Ramp>(sweep, start)
                                                     : propagateRow<Sector, SelfIllumMode::Decay>(sweep, start);
        if (lit == 0 && !sweep.template hasReachFrom<StepU, StepV>(start))
            return rows;
        start = outwards<Sector, StepU, StepV>(start);
        if (!sweep.template spans<StepU, StepV>(start))
            return rows;

        // The light goes on into the next column, and into those beside it that are further from the axis.
        sweep.raiseReach(start.u, start.v, lit);
        for (const int side : {-1, 1}) {
            if (StepU != 0 && side * (start.v - sweep.source.v) >= 0 && sweep.spansV(start.v + side))
                sweep.raiseReach(start.u, start.v + side, lit);
            if (StepV != 0 && side * (start.u - sweep.source.u) >= 0 && sweep.spansU(start.u + side))
                sweep.raiseReach(start.u + side, start.v, lit);
        }
    }
}

template <SelfIllumSector Sector, int StepU, int StepV, SelfIllumMode Mode>
[[gnu::noinline]] void MTCalcSelfIllumMap::propagateQuadrant(const Sweep<Sector>& sweep, const SectorCell& start,
                                                             const QuadrantStep* previous) const
{
    const int lit = propagateRow<Sector, Mode>(sweep, start);
    const bool goesOnU = sweep.template hasReachFrom<StepU, 0>(start);
    const bool goesOnV = sweep.template hasReachFrom<0, StepV>(start);

    const auto walk = [&]<int U, int V>(bool goesOn) {
        const SectorCell next = outwards<Sector, U, V>(start);
        if (!goesOn || !sweep.template spans<U, V>(next))
            return 0;
        sweep.raiseReach(next.u, next.v, lit);
        return propagateEdge<Sector, U, V>(sweep, next);
    };
    const QuadrantStep step{start, walk.template operator()<StepU, 0>(goesOnU),
                            walk.template operator()<0, StepV>(goesOnV)};

    // Only now, because this step was reading them; and no further step will.
    if (previous)
        resetStep<Sector, StepU, StepV>(sweep, *previous);

    const SectorCell next = outwards<Sector, StepU, StepV>(start);
    if ((goesOnU || goesOnV || sweep.column(start.u, start.v).reach > 0) && sweep.template spans<StepU, StepV>(next)) {
        sweep.raiseReach(next.u, next.v, lit);
        propagateQuadrant<Sector, StepU, StepV, Mode>(sweep, next, &step);
    } else {
        resetStep<Sector, StepU, StepV>(sweep, step);
    }
}

template <SelfIllumSector Sector, int StepU, int StepV>
void MTCalcSelfIllumMap::resetStep(const Sweep<Sector>& sweep, const QuadrantStep& step)
{
    for (int k = 0; k <= step.rowsU; ++k)
        sweep.resetRow(outwards<Sector, StepU, 0>(step.start, k));
    for (int k = 1; k <= step.rowsV; ++k)
        sweep.resetRow(outwards<Sector, 0, StepV>(step.start, k));
}

template <SelfIllumSector Sector, SelfIllumMode Mode>
void MTCalcSelfIllumMap::propagateSector(Workspace& workspace, const SelfIllumSource& source) const
{
    const Sweep<Sector> sweep(*this, workspace, source);
    const SectorCell apex = sweep.source;
    if (!sweep.spansA(apex.a + sweep.kStep))
        return;

    if (!sweep.claimScratch(apex)) [[unlikely]]
        return;
    const float passed = std::exp(0.5f * medium_.extinction[cellIndex(medium_.size, source.cell)]);
    *sweep.scratch(apex) = Mode == SelfIllumMode::Ramp ? 1.0f - passed : passed;
    const int lit = propagateRow<Sector, Mode>(sweep, outwards<Sector, 0, 0>(apex));
    ++sweep.column(apex.u, apex.v).written;
    for (int v = std::max(apex.v - 1, sweep.min.v); v <= std::min(apex.v + 1, sweep.max.v); ++v)
        for (int u = std::max(apex.u - 1, sweep.min.u); u <= std::min(apex.u + 1, sweep.max.u); ++u)
            sweep.column(u, v).reach = lit;

    const auto spread = [&]<int U, int V>() {
        const bool hasRoom = (U <= 0 || apex.u < sweep.max.u) && (U >= 0 || apex.u > sweep.min.u) &&
                             (V <= 0 || apex.v < sweep.max.v) && (V >= 0 || apex.v > sweep.min.v);
        if (!hasRoom)
            return;
        if constexpr (U == 0 || V == 0)
            propagateEdge<Sector, U, V>(sweep, outwards<Sector, U, V>(apex));
        else
            propagateQuadrant<Sector, U, V, Mode>(sweep, outwards<Sector, U, V>(apex), nullptr);
    };
    spread.template operator()<1, 0>();
    spread.template operator()<-1, 0>();
    spread.template operator()<0, 1>();
    spread.template operator()<0, -1>();
    spread.template operator()<1, 1>();
    spread.template operator()<1, -1>();
    spread.template operator()<-1, 1>();
    spread.template operator()<-1, -1>();

    for (int u = 0; u < sweep.size.u; ++u)
        sweep.resetRow({apex.a + sweep.kStep * std::abs(u - apex.u), u, apex.v});
    for (int v = 0; v < sweep.size.v; ++v)
        sweep.resetRow({apex.a + sweep.kStep * std::abs(v - apex.v), apex.u, v});

    // From outside the region, reach is raised in columns that no walk comes to. The next source must not see it.
    if (!sweep.spansU(apex.u) || !sweep.spansV(apex.v))
        for (Workspace::Column& column : workspace.columns)
            column.reach = 0;
}

void MTCalcSelfIllumMap::propagateCell(Workspace& workspace, const SelfIllumSource& source) const
{
    [&]<int... Sectors>(std::integer_sequence<int, Sectors...>)
    {
        if (mode_ == SelfIllumMode::Ramp)
            (propagateSector<SelfIllumSector(Sectors), SelfIllumMode::Ramp>(workspace, source), ...);
        else
            (propagateSector<SelfIllumSector(Sectors), SelfIllumMode::Decay>(workspace, source), ...);
    }
    (std::make_integer_sequence<int, kSectorCount>());
}
