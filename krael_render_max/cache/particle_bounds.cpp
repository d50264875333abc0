/*
 * Splits the positions among jobs, each of which bounds its own share, and merges the shares once
 * run() returns.
 */
#include "cache/particle_bounds.h"

#include <cmath>

namespace {

constexpr float kFarthestCoordinateSum = 100000.0f;

} // namespace

bool MTComputeParticlesBbox::widen(KUtils::Box& bounds, std::span<const KUtils::Vector> positions, int& rejected)
{
    positions_ = positions;
    splitWork(std::ssize(positions));
    shares_.truncate(0);
    // Each share starts from the caller's bounds, so a job that accepts no position changes
    // nothing in the merge.
    if (!shares_.setExactSize(jobCount, {bounds, 0}))
        return false;
    run();

    rejected = 0;
    for (const Share& share : shares_) {
        bounds += share.bounds;
        rejected += share.rejected;
    }
    return true;
}

void MTComputeParticlesBbox::doParallelJob(CDRUtils::Job& job)
{
    Share share = shares_[job.index];
    for (const int64_t i : job.items()) {
        const KUtils::Vector& position = positions_[i];
        // A NaN coordinate makes this comparison false, so such a position is rejected too.
        if (std::abs(position.x + position.y + position.z) < kFarthestCoordinateSum)
            share.bounds += position;
        else
            ++share.rejected;
    }
    shares_[job.index] = share;
}
