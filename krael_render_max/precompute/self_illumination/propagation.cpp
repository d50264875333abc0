#include "precompute/self_illumination/propagation.h"

namespace {

constexpr int kSourcesPerPoll = 256;

/// Each worker takes about this many turns at the sources.
constexpr int kChunksPerWorker = 16;

SelfIllumMode modeOf(Scattering scattering)
{
    const bool approximate = scattering == Scattering::Approximate || scattering == Scattering::ApproximateWithShadows;
    return approximate ? SelfIllumMode::Ramp : SelfIllumMode::Decay;
}

} // namespace

MTCalcSelfIllumMap::MTCalcSelfIllumMap(const SelfIllumMedium& medium, std::span<const SelfIllumSource> sources,
                                       const VolumeShaderParams& params)
    : medium_(medium), sources_(sources), mode_(modeOf(params.noscatter)), ramp_(params.simpleColor),
      rampScale_(KUtils::clampSafe(1.0f / KUtils::sqr(params.transfown), 0.0f, KUtils::kLargeFloat)),
      falloff_(params.al_decay), stopThreshold_(params.stoptransp)
{}

bool MTCalcSelfIllumMap::illuminate(KUtils::Color* map, int threads, KUtils::ProgressCallback* progress)
{
    if (medium_.region.empty())
        return true;

    initThreads(threads);
    if (!workspaces_.setExactSize(jobCount) || !light_.allocate(cellCount(medium_.size), mostLightInACell()))
        return false;
    map_ = map;
    nextClaim_ = 0;
    splitWork(cellCount(medium_.size));
    run(0, progress);
    workspaces_.clear();
    light_.clear();
    return !isAborted();
}

KUtils::Color MTCalcSelfIllumMap::mostLightInACell() const
{
    // A source gives a cell at most its colour times what leaves its own cell: the sectors that share a cell split
    // it, the falloff only divides, and neither the smoke nor the ramp lets more through than they were given. An
    // emission ramp may give a channel below 0: the sizes are summed, so that no sum of some of the deposits, in
    // whatever order they come, lies outside the bound.
    KUtils::Color most = KUtils::kBlack;
    for (const SelfIllumSource& source : sources_) {
        const float leaving = std::exp(0.5f * medium_.extinction[cellIndex(medium_.size, source.cell)]);
        most = most + source.color.map([](float c) { return std::abs(c); }) * std::max(leaving, 1.0f);
    }
    return most;
}

bool MTCalcSelfIllumMap::allocate(Workspace& workspace) const
{
    const CDRUtils::Vec3i& size = medium_.size;
    const int64_t mostColumns = cellCount(size) / std::min({size.x, size.y, size.z});
    // The lines through the source, and two steps across a quadrant, each of a diagonal column and two walks. Slot
    // 0 stands for the columns that no row has reached.
    const int64_t widest = int64_t(size.x) + size.y + size.z - std::min({size.x, size.y, size.z});
    const int64_t slots = 1 + 3 * widest + 2;
    workspace.columnLength = std::max({size.x, size.y, size.z});
    if (!workspace.scratch.setExactSize(slots * workspace.columnLength, unreached(mode_)) ||
        !workspace.freeSlots.setExactSize(slots - 1) || !workspace.columns.setExactSize(mostColumns) ||
        !workspace.deposits.setExactSize(workspace.columnLength))
        return false;
    for (int64_t i = 0; i < slots - 1; ++i)
        workspace.freeSlots[i] = int(slots - 1 - i);
    workspace.freeCount = slots - 1;
    return true;
}

void MTCalcSelfIllumMap::doParallelJob(CDRUtils::Job& job)
{
    Workspace& own = workspaces_[job.index];
    if (!allocate(own))
        abort();
    if (barrier())
        return;

    // Sources lie in cell order, and neighbours light the same cells at the same time: workers that add into the
    // same cache lines at once wait for each other. So the workers take turns at chunks of sources, in an order that
    // keeps the chunks being lit at once far apart.
    const int64_t chunks = int64_t(jobCount) * kChunksPerWorker;
    const int64_t chunkSize = (std::ssize(sources_) + chunks - 1) / chunks;
    int done = 0;
    for (int64_t claim = nextClaim_++; claim < chunks; claim = nextClaim_++) {
        const int64_t chunk = claim % jobCount * kChunksPerWorker + claim / jobCount;
        const int64_t first = std::min(chunk * chunkSize, std::ssize(sources_));
        const int64_t last = std::min(first + chunkSize, std::ssize(sources_));
        for (int64_t i = first; i < last; ++i) {
            propagateCell(own, sources_[size_t(i)]);
            if (own.overrun) {
                abort();
                break;
            }
            ++progressCount;
            if (done++ % kSourcesPerPoll == 0 && isAborted())
                break;
        }
        if (isAborted())
            break;
    }
    own = Workspace();
    if (barrier())
        return;

    for (const int64_t cell : job.items())
        map_[cell] += light_.at(cell);
}
