/*
 * Turns a volume's settings and one ray segment into the plan that the march then follows. Later
 * choices rest on earlier ones: the ray type limits the sampler, the requested channels and that
 * sampler decide the lookup, and the plain flag needs the all-or-nothing answer already stored in
 * the plan. The step length comes last and can still withdraw the plain flag.
 */
#include "volume/march_plan.h"

#include "volume/sampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

using KUtils::Vector;
using Lookup = VolumeSegment::Lookup;

namespace {

bool isAllOrNothing(const VolumeShader& volume, const VolumeSegment& segment, ShadingFlags ray)
{
    // With the primary flag set, the bounce flag is not consulted: a colour segment is
    // all-or-nothing, and one that needs only opacity is so unless the light cache is on.
    if (volume.flags.has(VolumeFlag::ProbabilisticPrimary))
        return segment.wantsColor() || !volume.flags.has(VolumeFlag::LightCache);
    return volume.flags.has(VolumeFlag::ProbabilisticBounces) &&
           ray.hasAny({ShadingFlag::IndirectRay, ShadingFlag::CoarseRay});
}

ChannelRequests neededChannels(const VolumeShader& volume, const VolumeSegment& segment, bool wantsAlbedo)
{
    ChannelRequests request = volume.textureCoordsRequest();
    // A probabilistic segment skips the colour mask here even if it wants colour, and adds
    // emission only for the two fire modes tested.
    if (segment.flags.has(SegmentFlag::Probabilistic)) {
        if (volume.hasFire(FireOpacityMode::FullyVisible) || volume.hasFire(FireOpacityMode::OwnOpacity))
            request.set(ChannelRequest::Emission);
    } else if (segment.wantsColor()) {
        request.set(volume.params.channelUseMask);
    }

    const bool hasSmoke = volume.flags.has(VolumeFlag::Diffuse) || volume.hasFire(FireOpacityMode::SmokeOpacity);
    if (hasSmoke && !volume.flags.has(VolumeFlag::TransparencyFromTexture))
        request.set(ChannelRequest::Transparency);
    if (wantsAlbedo)
        request.set(volume.params.channelUseMask | ChannelRequest::Diffuse);
    return request;
}

/// Rays that are not seen directly get by with a cheaper filter.
Sampler sufficientSampler(Sampler best, ShadingFlags ray)
{
    if (ray.has(ShadingFlag::IndirectRay) || ray.has({ShadingFlag::CoarseRay, ShadingFlag::ShadowRay}))
        return Sampler::Nearest;
    // `std::min` compares enumerators, so this relies on cheaper samplers coming first in
    // `Sampler`. A volume already set below trilinear keeps its setting.
    return ray.has(ShadingFlag::ShadowRay) ? std::min(best, Sampler::Trilinear) : best;
}

Lookup sufficientLookup(const VolumeShader& volume, ChannelRequests request, Sampler sampler)
{
    // The shorter lookups apply neither displacement, blur nor textures, and do not test for an
    // unset grid, so these cases take the full path.
    if (!volume.flags.has(VolumeFlag::GridSet) || volume.params.motionBlur ||
        volume.flags.hasAny(kShadingTextures | VolumeFlag::DisplacementReady))
        return Lookup::Full;
    return sampler == Sampler::Trilinear && isInteriorRequest(volume, request) ? Lookup::InlineTrilinear
                                                                               : Lookup::Plain;
}

/// Whether the requested slots all hold the same channel, and which.
void findSharedChannel(const VolumeShader& volume, ChannelRequests request, VolumeSegment::Plan& plan)
{
    for (int slot = 0; slot < ChannelSlot::kMappedCount; ++slot) {
        const GridChannelProxy<float>& channel = volume.channelSlots[slot];
        if (!(request.bits() >> slot & 1))
            continue;
        // An invalid slot ends the sharing too, since it maps 0 rather than the common sum.
        // Resetting the count makes slots already noted count for nothing. Slots 0 and 2 on one
        // storage give `sharedSlots` {0, 2} and a count of 2.
        if (!channel.valid || (plan.sharedChannel && channel.storage != plan.sharedChannel)) {
            plan.sharedChannel = nullptr;
            plan.sharedSlotCount = 0;
            return;
        }
        plan.sharedChannel = channel.storage;
        plan.sharedSlots[plan.sharedSlotCount++] = uint8_t(slot);
    }
}

/// Whether the march can leave out, at every step, what only textures, ray bending, border fades, fire of its own
/// opacity and randomly chosen samples need.
bool isPlain(const VolumeShader& volume, const VolumeSegment& segment, const VolumeSegment::Plan& plan)
{
    const VolumeFlags extras = kShadingTextures | VolumeFlag::RayBending;
    // Written as a negated comparison, the last test lets a NaN `borderFade` count as no fade.
    return !plan.allOrNothing && !segment.flags.has(SegmentFlag::Probabilistic) && !volume.flags.hasAny(extras) &&
           !volume.hasFire(FireOpacityMode::OwnOpacity) && !volume.hasFire(FireOpacityMode::FullyVisible) &&
           !(volume.params.borderFade > 0.0f);
}

} // namespace

VolumeSegment::Plan planMarch(const VolumeShader& volume, const VolumeSegment& segment, ShadingFlags ray,
                              bool wantsAlbedo)
{
    VolumeSegment::Plan plan;
    plan.made = true;
    plan.allOrNothing = isAllOrNothing(volume, segment, ray);
    plan.request = neededChannels(volume, segment, wantsAlbedo);
    plan.sampler = sufficientSampler(volume.params.sampler, ray);
    plan.lookup = sufficientLookup(volume, plan.request, plan.sampler);
    plan.plain = isPlain(volume, segment, plan);
    if (plan.lookup == Lookup::InlineTrilinear) {
        plan.interior = InteriorBounds(volume.gridSize);
        findSharedChannel(volume, plan.request, plan);
    }

    // The ray advances by the set step along its fastest axis, so it meets every slice of cells equally often.
    const Vector& d = segment.ray.direction;
    const float cells = segment.wantsColor() ? volume.params.rendstep : volume.params.rendshadstep;
    // A direction of (0.5, 0.25, 0) with `cells` at 1 gives a distance of 2, which moves 1 cell in
    // x and 0.5 in y. A zero direction yields no finite length, so `plain` ends up false.
    plan.distance = cells / std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)});
    plan.length = plan.distance * segment.directionLength * segment.lengthScale;
    // Then `VolumeShader::shade` need not ask at every later step whether the march can get anywhere.
    plan.plain = plan.plain && plan.length > 0.0f && plan.length < std::numeric_limits<float>::infinity();
    return plan;
}
