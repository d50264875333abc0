#pragma once

#include "cdrutils/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

/// Particles between two looks at the abort state.
inline constexpr int kParticleBatchSize = 4096;

/// Calls `visit(index)` over the job's range and reports the progress. False from `visit` means that memory ran out,
/// and aborts the pass. The result says whether the whole range was visited.
template <typename Visit>
bool forEachParticle(CDRUtils::Job& job, Visit visit)
{
    for (int64_t first = job.rangeStart; first < job.rangeEnd; first += kParticleBatchSize) {
        if (job.owner->isAborted())
            return false;
        const int64_t end = std::min(first + kParticleBatchSize, job.rangeEnd);
        for (int64_t index = first; index < end; ++index) {
            if (!visit(int(index))) {
                job.owner->abort();
                return false;
            }
        }
        job.owner->progressCount.fetch_add(int(end - first), std::memory_order_relaxed);
    }
    return true;
}

/// Joins the particles that the jobs of a pass have made, in job order, so that timing has no say in the result.
class OrderedMerge {
public:
    /// Called once by each job. Until all have arrived, `shared` is left alone and may still be read.
    /// False when memory ran out in this job's turn, which also aborts the pass.
    template <typename Particles>
    bool merge(CDRUtils::Job& job, Particles& shared, const Particles& own)
    {
        if (job.index == 0)
            finalCount_ = shared.count();
        if (job.owner->barrier())
            return true;
        finalCount_ += own.count();
        if (job.owner->barrier() || job.waitTurn())
            return true;

        const bool merged = shared.append(own, finalCount_);
        if (merged)
            job.passTurn();
        else
            job.owner->abort();
        return merged;
    }

private:
    std::atomic<long long> finalCount_ = 0;
};
