#include "precompute/self_illumination/propagation.h"

namespace {

constexpr int kSourcesPerPoll = 256;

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
    if (!workspaces_.setExactSize(jobCount()))
        return false;
    map_ = map;
    splitWork(cellCount(medium_.size));
    run(0, progress);
    workspaces_.clear();
    return !isAborted();
}

bool MTCalcSelfIllumMap::allocate(Workspace& workspace) const
{
    const CDRUtils::Vec3i& size = medium_.size;
    const int64_t mostColumns = cellCount(size) / std::min({size.x, size.y, size.z});
    return workspace.light.setExactSize(cellCount(size)) &&
           workspace.scratch.setExactSize(cellCount(size), unreached(mode_)) &&
           workspace.columns.setExactSize(mostColumns);
}

void MTCalcSelfIllumMap::doParallelJob(CDRUtils::Job& job)
{
    Workspace& own = workspaces_[job.index];
    if (!allocate(own))
        abort();
    if (barrier())
        return;

    int done = 0;
    for (size_t i = job.index; i < sources_.size(); i += jobCount()) {
        propagateCell(own, sources_[i]);
        if (done++ % kSourcesPerPoll == 0 && isAborted())
            break;
        if (job.index == 0)
            progressCount = int(i);
    }
    if (barrier())
        return;

    for (const Workspace& workspace : workspaces_)
        for (const int64_t cell : job.items())
            map_[cell] += workspace.light[cell];
}
