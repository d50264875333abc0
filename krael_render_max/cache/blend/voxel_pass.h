#pragma once

#include "cdrutils/parallel.h"
#include "cdrutils/vec.h"

/// Calls `visit(voxel, index)` for the voxels of a job's share of a grid, in storage order.
template <class Visitor>
void forEachVoxel(const CDRUtils::Job& job, const CDRUtils::Vec3i& resolution, Visitor&& visit)
{
    if (job.rangeStart >= job.rangeEnd)
        return;

    CDRUtils::Vec3i voxel = cellAt(resolution, job.rangeStart);
    for (int64_t index = job.rangeStart; index < job.rangeEnd; ++index) {
        visit(voxel, index);
        if (++voxel.x < resolution.x)
            continue;
        voxel.x = 0;
        if (++voxel.y == resolution.y) {
            voxel.y = 0;
            ++voxel.z;
        }
    }
}

/// Shares `itemCount` items among the worker threads and runs the pass over them.
inline void runOver(CDRUtils::CdrParallel& pass, int64_t itemCount, int param = 0)
{
    pass.splitWork(itemCount);
    pass.run(param, nullptr);
}
