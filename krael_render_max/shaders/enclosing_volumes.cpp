/*
 * Rebuilds a context's list of media for an arbitrary point. One probe ray runs outwards from the
 * point, and each surface with a medium adds 1 to that medium's count when the ray leaves it and
 * takes 1 away when it enters. Media that end below 1 are dropped, global ones join at the end of
 * the list, and the rest are entered from last to first.
 */
#include "shaders/enclosing_volumes.h"

#include "cdrutils/array.h"
#include "kutils/brdf_sampler.h"
#include "volume/scoped_restore.h"

#include <ranges>

using KUtils::KraelContext;
using KUtils::KraelMedium;

namespace {

constexpr int kMaxProbeHits = 100;

struct EnclosingVolume {
    const KraelMedium* medium;
    int insideCount;
};
using EnclosingVolumes = CDRUtils::CdrArray<EnclosingVolume>;

// An entry must be recorded even at -1. From inside A with B further along, B goes to -1 and back
// to 0, then A reaches 1, so only A remains.
void updateEnclosingVolume(EnclosingVolumes& volumes, const KraelMedium& medium, bool inside)
{
    const int change = inside ? 1 : -1;
    const auto found = std::ranges::find(volumes, &medium, &EnclosingVolume::medium);
    if (found != volumes.end())
        found->insideCount += change;
    else
        (void)volumes.append({&medium, change});
}

/// The medium behind the surface that the probe has hit, or null.
const KraelMedium* mediumAtHit(KraelContext& probe)
{
    KUtils::Shadeable* shadeable = probe.hit.shadeable;
    PluginInterface* offered = shadeable ? shadeable->getInterface(KUtils::BSDFInterface::kID) : nullptr;
    if (!offered)
        return nullptr;

    auto& source = static_cast<KUtils::BSDFInterface&>(*offered);
    const KUtils::ScopedContext atHit(probe.duplicate());
    atHit->ray.marker = kProbeMarker;
    KUtils::BSDFSampler* bsdf = source.newBSDF(*atHit);
    const KraelMedium* medium = bsdf ? bsdf->getMedium() : nullptr;
    // The medium is used after this deletion, so it has to outlive the BSDF.
    source.deleteBSDF(*atHit, bsdf);
    return medium;
}

void countCrossings(KraelContext& probe, const KUtils::Vector& point, EnclosingVolumes& volumes)
{
    constexpr float kJustBeyond = 1.000001f;
    const ScopedRestore restoreRay(probe.ray);
    // Assigns only the span part of the ray; its other fields are kept or set below.
    static_cast<KUtils::RaySpan&>(probe.ray) = {point, normalize(KUtils::Vector(1.0f))};
    probe.ray.flags.set(KUtils::RayFlag::Probe);
    probe.ray.marker = kProbeMarker;
    probe.ray.startObject = nullptr;

    KUtils::SurfaceInfo hit;
    for (int hits = 0; hits < kMaxProbeHits && probe.findHit(hit); ++hits) {
        probe.setHit(hit, KUtils::HitKind::Surface);
        // The probe runs away from the point, so the objects that it leaves are the ones around the point.
        if (const KraelMedium* medium = mediumAtHit(probe))
            updateEnclosingVolume(volumes, *medium, hit.backFace != hit.inverted);
        probe.ray.startObject = hit.object;
        // Distances still count from the original point: a hit at 1000 resumes at about 1000.001.
        probe.ray.start = hit.distance * kJustBeyond;
    }
}

} // namespace

void enterEnclosingVolumes(KraelContext& context, const KUtils::Vector& point)
{
    context.media = {};
    EnclosingVolumes volumes;
    countCrossings(context, point, volumes);

    // Backwards, so that a removal does not disturb entries that are still to be tested.
    for (int i = volumes.count() - 1; i >= 0; --i) {
        if (volumes[i].insideCount < 1)
            volumes.remove(i);
    }
    // Added after the filter, so a global medium not yet in the list comes last and is entered
    // first, as the outermost.
    if (const auto* global = context.core->find<KUtils::GlobalMediumList>()) {
        for (const KraelMedium* medium : global->media())
            updateEnclosingVolume(volumes, *medium, true);
    }

    // The nearest surface belongs to the innermost medium.
    for (const EnclosingVolume& volume : std::views::reverse(volumes))
        context.media.enter(*volume.medium);
}
