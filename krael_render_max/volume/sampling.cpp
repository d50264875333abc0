// From a point in grid space to channel values.

#include "volume/sampling.h"

#include "cdrutils/kd_tree.h"

using KUtils::Color;
using KUtils::Vector;

namespace {

WrapMask wrapOf(ChannelRequests request)
{
    // Dividing by the `WrapX` bit shifts the wrap requests down to bit 0, which needs them to be
    // adjacent and in the order of `WrapMask`.
    return WrapMask(request.bits() / uint32_t(ChannelRequest::WrapX) & WrapXYZ);
}

/// Three consecutive slots as one vector.
Vector sampleVectorSlots(const GridChannelProxy<float>* slots, const Vector& point, Sampler sampler)
{
    float values[3] = {};
    // Reads the three as plain slots, with no colour slots and -1 where `readSlots` passes the
    // transparency slot. The values come back unmapped.
    channelSampler(sampler)(slots, point, values, 3, 0b111, 0, -1);
    return {values[0], values[1], values[2]};
}

/// Cells per frame, from the best source that the volume has.
Vector blurVelocity(const VolumeShader& volume, const Vector& point)
{
    const VolumeShaderParams& params = volume.params;
    if (volume.flags.has(VolumeFlag::MotionFromOrigins) && volume.channelSlots[ChannelSlot::OriginX].valid) {
        const Vector origin = sampleVectorSlots(&volume.channelSlots[ChannelSlot::OriginX], point, Sampler::Trilinear);
        // Origins are stored as fractions of the grid: with 100 cells along x, an origin of 0.25
        // and a point at 30 give a move of 5 cells before the two factors.
        return (point - mulPerAxis(volume.gridSize.toVector(), origin)) * params.play_speed * params.velocityScale;
    }
    if (volume.motionBlurGrid.valid) {
        const Color backwards = sampleColorChannelsTrilinear(volume.motionBlurGrid, point);
        return -Vector(backwards.r, backwards.g, backwards.b);
    }
    return volume.getVelocity(point) * params.timeStep;
}

/// How much of a move happens before it meets the gizmo, so that blur does not carry smoke through the cut.
float fractionBeforeGizmo(const VolumeShader& volume, const Vector& point, const Vector& move, float time)
{
    const KUtils::Transform gridToGizmo = volume.getGizmoInverse(time) * volume.getObjectTransform(time);
    // The move is a difference of points, so it takes the matrix without the translation. With the
    // ray running from 0 to 1 along it, `tmax` reads as a fraction: 0.4 keeps 40% of the move.
    CDRUtils::CdrKDTree::Ray ray(gridToGizmo * point, gridToGizmo.m * move, 0.0f, 1.0f);
    volume.gizmoTree->traceRay(ray, nullptr, time);
    return ray.tmax;
}

} // namespace

bool isInteriorRequest(const VolumeShader& volume, ChannelRequests request)
{
    request.clear(ChannelRequest::NoTextureCoords);
    for (int slot = 0; slot < ChannelSlot::kMappedCount; ++slot) {
        const GridChannelProxy<float>& channel = volume.channelSlots[slot];
        // Strikes out each slot that `readInteriorSlots` can serve; an invalid one qualifies
        // because it maps 0 there. Whatever remains, such as `Unmapped` or a grid of another size,
        // makes the answer false.
        if (!channel.valid || channel.storage->resolution == volume.gridSize)
            request.clear(requestFor(ChannelSlot::Enum(slot)));
    }
    return request.isEmpty();
}

void VolumeShader::sampleChannels(const Vector& gridPoint, ChannelSample& out, ChannelRequests request,
                                  Displacement* displacementOut, float time, Sampler sampler) const
{
    const Vector point = gridPoint; // It may be a field of `out`.
    out = {};
    if (!flags.has(VolumeFlag::GridSet))
        return;
    if (sampler == Sampler::Default)
        sampler = params.sampler;

    const bool surfaceTexture = flags.has(VolumeFlag::SurfaceFromTexture) && request.has(ChannelRequest::Surface);
    const bool wantsTextureCoords = surfaceTexture || !request.has(ChannelRequest::NoTextureCoords);
    // Cleared only after `wantsTextureCoords` has read it, so that the emptiness test below is not
    // fooled by an option that asks for no channel.
    request.clear(ChannelRequest::NoTextureCoords);

    out.gridPoint = point;
    if (!request.isEmpty()) {
        if (flags.has(VolumeFlag::DisplacementReady) && !request.has(ChannelRequest::Undisplaced)) {
            const Displacement displacement = getDisplacementOffset(out.gridPoint, time);
            out.gridPoint += displacement.offset;
            if (displacementOut)
                *displacementOut = displacement;
        }
        // Blur comes after displacement, so the velocity is looked up at the displaced point.
        if (params.motionBlur)
            getMotionBlurOffset(out.gridPoint, time);
    }
    if (wantsTextureCoords)
        out.textureCoords = worldToGrid(out.gridPoint, sampler);

    readSlots(*this, out.gridPoint, request, channelSampler(sampler, wrapOf(request)), out.values);
    // Replaces the surface value just read from the grid. The mapping is applied here because
    // `readSlots` has already finished its own.
    if (surfaceTexture) {
        const float brightness = SampleTexture(TextureSlot::Surface, out.textureCoords, out.gridPoint).color.mean();
        out.values[ChannelSlot::Surface] = channelMapping[ChannelSlot::Surface](brightness);
    }
}

float VolumeShader::sampleSlot(const Vector& gridPoint, ChannelSlot::Enum slot, float time, Sampler sampler,
                               ChannelRequests options) const
{
    ChannelSample sample;
    const ChannelRequests request = requestFor(slot) | options | ChannelRequest::NoTextureCoords;
    sampleChannels(gridPoint, sample, request, nullptr, time, sampler);
    // `values` has no entry for slots from `kSampledCount` on, so those give 0.
    return slot < ChannelSlot::kSampledCount ? sample.values[slot] : 0.0f;
}

Vector VolumeShader::worldToGrid(const Vector& gridPoint, Sampler sampler) const
{
    // Without stored coordinates the position itself serves, scaled by the grid: cell 50 of 200
    // becomes 0.25.
    if (!channelSlots[ChannelSlot::TextureU].valid)
        return divPerAxis(gridPoint, gridSize.toVector());
    return sampleVectorSlots(&channelSlots[ChannelSlot::TextureU], gridPoint,
                             sampler == Sampler::Default ? params.sampler : sampler);
}

void VolumeShader::getMotionBlurOffset(Vector& gridPoint, float time) const
{
    // Callers that want the frame as it is cached pass time 0.
    constexpr float kFirstBlurredTime = 1e-6f;
    // The negated test also turns away a NaN time.
    if (!(time >= kFirstBlurredTime))
        return;

    const float frames = (time - 0.5f) * params.shutterLength + params.shutterOffset;
    // Looks back along the motion to where the smoke came from: at 0.25 frames and 4 cells per
    // frame, the point moves 1 cell upstream.
    Vector move = blurVelocity(*this, gridPoint) * -frames;
    // A velocity that is not finite leaves the point where it was, and a zero move spares the
    // trace against the gizmo.
    if (!move.isFinite() || move == Vector{})
        return;
    if (gizmoTree)
        move *= fractionBeforeGizmo(*this, gridPoint, move, frames);
    gridPoint += move;
}
