/*
 * Builds one in-between frame out of two stored ones. blendFrames() hands the work to a
 * FrameBlender, whose run() settles the method, places both grids in their union, and fills the
 * blended frame with particles, grid channels and header values before registering it. The order
 * matters: the placement gives the resolution that the channels need, and the particles must be
 * there before liquid channels are built from them. What the velocity blend finds out stays in the
 * caller's BlendBuffers, but only after that method has succeeded.
 */
#include "cache/blend/blend_frames.h"

#include "cache/blend/blend_placement.h"
#include "cache/blend/grid_blend.h"
#include "cache/blend/liquid_channels.h"
#include "cache/blend/particle_blend.h"
#include "cache/frame_data.h"
#include "cache/frame_registry.h"
#include "cdrutils/log.h"
#include "kutils/file.h"
#include "kutils/numeric.h"

#include <bit>

using namespace GridChannels;

namespace {

bool deliversVector(CindraFrameData& frame, int first)
{
    return frame.getGridChannel(first).valid && frame.getGridChannel(first + 1).valid &&
           frame.getGridChannel(first + 2).valid;
}

// A channel that cannot be delivered is bound as null, which bindSources() and
// BlendSource::hasVector() read as absent.
void bindChannel(BlendSource& source, CindraFrameData& frame, int channel)
{
    const GridChannelProxy<float>& handle = frame.getGridChannel(channel);
    source.channels[channel] = handle.valid ? handle.storage : nullptr;
}

void bindVector(BlendSource& source, CindraFrameData& frame, int first)
{
    for (int channel = first; channel < first + 3; ++channel)
        bindChannel(source, frame, channel);
}

/// One call of blendFrames(). Each step that can fail leaves the reason in the result and returns false.
class FrameBlender {
public:
    FrameBlender(CacheLoadResult& result, CindraFrameData& a, CindraFrameData& b, CindraFrameData& blended,
                 float weight, BlendMethod method)
        : result_(result), a_(a), b_(b), blended_(blended), weight_(weight), method_(method)
    {}

    // Registration comes last, so a blend that fails on the way leaves an unregistered frame that
    // the caller can delete.
    bool run(BlendBuffers& buffers)
    {
        result_.set(CacheLoadCode::NewFrame);
        settleGridMethod();
        if (!placeGrids())
            return false;
        blendParticles();
        if (!blendChannels(buffers))
            return false;
        if (!blended_.setPlaceholderGridData())
            return outOfMemory("packedGridData");
        blendHeader();
        describeOrigin();
        return acquireFrameData(&blended_, true) || outOfMemory("blended frame's grid");
    }

    GridBlend gridMethod() const { return method_.grid; }

private:
    void settleGridMethod()
    {
        // Neither method can do without all three velocity components of the first frame. Changing
        // method_ here also steers bindSources() and blendChannels(), and through gridMethod() it
        // keeps blendFrames() from marking the buffers as valid.
        const bool followsFlow = method_.grid == GridBlend::Velocity || method_.grid == GridBlend::PreciseTracing;
        if (followsFlow && !deliversVector(a_, ChVelX)) {
            CDRUtils::logMessage(
                "Frame Blending - could not expand the Grid Velocity channel, falling back to Interpolation!\n");
            result_.set(CacheLoadCode::MissingVelocity);
            method_.grid = GridBlend::Interpolate;
        }
        if (method_.grid == GridBlend::PreciseTracing && !deliversVector(a_, ChAdvOriginX)) {
            CDRUtils::logMessage(
                "Frame Blending - could not expand the Grid Advection Origin channel, blend quality may suffer!\n");
        }
    }

    bool placeGrids()
    {
        placement_ = placeFrames(a_, b_);
        switch (placement_.fit) {
        case BlendPlacement::Fit::DifferentScale:
            result_.set(CacheLoadCode::BlendFailed, "Blending frames with different scale");
            return false;
        case BlendPlacement::Fit::TooLarge:
            // The message names the lowest channel that both frames store: a mask of binary 1100
            // gives channel 2. An empty mask is handled apart, because countr_zero() would return
            // 32 for it, which is no channel.
            return noMemoryForChannel(storedInBoth() ? std::countr_zero(storedInBoth()) : ChNone);
        case BlendPlacement::Fit::Ok:
            break;
        }
        blended_.resolution = placement_.resolution;
        blended_.gridTransform = placement_.gridTransform;
        // allocateTargets() takes a valid handle as a channel already built from the liquid, so
        // none may be left over at this point.
        blended_.releaseChannels();
        return true;
    }

    void blendParticles()
    {
        blended_.setParticleSystemsCount(0);
        if (method_.particles == ParticleBlend::None)
            return;

        // The particle blend reports into a result of its own, so that it cannot overwrite a
        // MissingVelocity set by settleGridMethod(). Its code is adopted only while the overall
        // one is still NewFrame; its message is adopted in either case.
        CacheLoadResult particles;
        if (method_.particles == ParticleBlend::ById)
            blendParticleSystemsById(particles, a_, b_, blended_, weight_, placement_);
        else
            blendParticleSystemsByOrder(particles, a_, b_, blended_, weight_);

        if (result_.code == CacheLoadCode::NewFrame)
            result_.code = particles.code;
        result_.message = particles.message;
    }

    uint32_t storedInBoth() const
    {
        uint32_t mask = 0;
        for (int channel = 0; channel < kCount; ++channel) {
            if (a_.hasGridChannel(channel) && b_.hasGridChannel(channel))
                mask |= bit(channel);
        }
        return mask;
    }

    /// Decompresses what the passes read, and returns the channels to blend. A channel can be listed in a file and
    /// still not be delivered, because it is damaged or the mapping leaves it out.
    uint32_t bindSources(GridBlendTask& task)
    {
        const uint32_t stored = storedInBoth();
        uint32_t delivered = 0;
        for (int channel = 0; channel < kCount; ++channel) {
            if (!(stored & bit(channel)))
                continue;
            bindChannel(task.a, a_, channel);
            bindChannel(task.b, b_, channel);
            // Both sides must have values, since a target channel is read from both frames.
            if (task.a.channels[channel] && task.b.channels[channel])
                delivered |= bit(channel);
        }

        // The velocity is an input to the passes even when it is not itself blended, for instance
        // because only the first frame stores it. It is therefore bound apart from the loop and
        // does not add to the returned mask.
        if (method_.grid != GridBlend::Interpolate)
            bindVector(task.a, a_, ChVelX);
        if (method_.grid == GridBlend::PreciseTracing) {
            bindVector(task.b, b_, ChVelX);
            bindVector(task.b, b_, ChAdvOriginX);
        }
        return delivered;
    }

    bool blendChannels(BlendBuffers& buffers)
    {
        if (method_.grid == GridBlend::None)
            return true;

        GridBlendTask task{.a = {a_.resolution, placement_.offsetA, a_.velocityScale},
                           .b = {b_.resolution, placement_.offsetB, b_.velocityScale},
                           .weight = weight_,
                           .resolution = placement_.resolution};
        const uint32_t channels = bindSources(task);
        // Without a common channel there is nothing to mix, yet the frame is still worth
        // delivering for its particles and header.
        if (!channels)
            return true;
        // Must run before allocateTargets(), which leaves alone the channels that are valid by
        // then. The return value names what could not be allocated and is null on success.
        if (const char* shortage = buildLiquidChannels(blended_, channels))
            return outOfMemory(shortage);
        if (!allocateTargets(task, channels))
            return false;

        // Of the three passes only this one allocates memory for its search, so only this one can
        // fail.
        if (method_.grid == GridBlend::Velocity)
            return blendGridsByVelocity(task, buffers) || outOfMemory("velocity blend buffers");
        if (method_.grid == GridBlend::PreciseTracing)
            blendGridsByTracing(task);
        else
            interpolateGrids(task);
        return true;
    }

    /// Leaves out the channels that were already built from the liquid's particles.
    bool allocateTargets(GridBlendTask& task, uint32_t channels)
    {
        for (int channel = 0; channel < kCount; ++channel) {
            GridChannelProxy<float>& handle = blended_.channels[channel];
            // A skipped channel keeps its null target, which tells the passes that it is not
            // theirs to write.
            if (!(channels & bit(channel)) || handle.valid)
                continue;
            if (!handle.allocate(task.resolution))
                return noMemoryForChannel(channel);
            task.targets[channel] = handle.denseValues();
        }
        return true;
    }

    // Times of 10 and 14 at weight 0.25 give 10 + 0.25 * 4 = 11.
    double mix(double ofA, double ofB) const { return ofA + weight_ * (ofB - ofA); }

    void blendHeader()
    {
        blended_.frameNumber = KUtils::saturatingCast(mix(a_.frameNumber, b_.frameNumber));
        blended_.flushOnUnlock = a_.flushOnUnlock;
        // Mixed like the other values. Scaling A's by the weight alone would take the motion blur of a blended frame
        // to nothing just after each stored frame and let it jump back at the next.
        blended_.velocityScale = float(mix(a_.velocityScale, b_.velocityScale));
        blended_.channelFlags = a_.channelFlags & b_.channelFlags;

        blended_.params.time = mix(a_.params.time, b_.params.time);
        blended_.params.secondaryTime = mix(a_.params.secondaryTime, b_.params.secondaryTime);
        blended_.params.tertiaryTime = mix(a_.params.tertiaryTime, b_.params.tertiaryTime);
        blended_.params.stepNumber = a_.params.stepNumber;

        // These flags hold for the blend only if they hold for both sources. HeaderOnly works the
        // other way round: one source without its data is enough to leave the blend incomplete.
        for (const FrameFlag flag : {FrameFlag::HighChannelBit, FrameFlag::HasOwnTime})
            blended_.flags.set(flag, (a_.flags & b_.flags).has(flag));
        blended_.flags.set(FrameFlag::HeaderOnly, (a_.flags | b_.flags).has(FrameFlag::HeaderOnly));

        blended_.particleBounds = kEmptyParticleBounds;
        // Empty bounds are a marker and not a place, so interpolating towards them would give a
        // meaningless box. The blend's bounds stay empty unless both frames have some.
        if (a_.particleBounds != kEmptyParticleBounds && b_.particleBounds != kEmptyParticleBounds) {
            blended_.particleBounds = {KUtils::lerp(a_.particleBounds.pmin, b_.particleBounds.pmin, weight_),
                                       KUtils::lerp(a_.particleBounds.pmax, b_.particleBounds.pmax, weight_)};
        }
    }

    void describeOrigin()
    {
        blended_.infoString = a_.infoString.empty() ? b_.infoString : a_.infoString;
        // A label for people to read, not a file that can be opened.
        blended_.path.format("blend %.2f of %s + %s", weight_, a_.path.ptr(), b_.path.ptr());
        // Each time is halved before the addition, so that the sum of two large values cannot
        // overflow.
        blended_.fileTime = KUtils::getFileModTime(a_.path.ptr()) / 2 + KUtils::getFileModTime(b_.path.ptr()) / 2;
    }

    // Always returns false, so that callers can write `step() || outOfMemory(...)` and pass the
    // failure on. It replaces whatever code was set before, MissingVelocity included.
    bool outOfMemory(const char* what)
    {
        result_.code = CacheLoadCode::BlendFailed;
        result_.message.format("Out of memory during frame blending - could not allocate %s", what);
        return false;
    }

    bool noMemoryForChannel(int channel)
    {
        // The temporary string lives until the end of the full expression, so its pointer stays
        // good throughout the call.
        return outOfMemory(CDRUtils::CdrString::formatted("grid channel %d", channel).ptr());
    }

    CacheLoadResult& result_;
    CindraFrameData& a_;
    CindraFrameData& b_;
    CindraFrameData& blended_;
    const float weight_;
    BlendMethod method_;
    BlendPlacement placement_;
};

} // namespace

void blendFrames(CacheLoadResult& result, CindraFrameData& a, CindraFrameData& b, CindraFrameData& blended,
                 float weight, BlendMethod method, BlendBuffers& buffers)
{
    // The velocity blend fills in only the buffers that are still empty. Points left from another
    // pair of frames would be taken for current ones, so they have to go first.
    if (!buffers.valid)
        buffers.clear();

    FrameBlender blender(result, a, b, blended, weight, method);
    // Asks for the method actually used, after any fallback. A failure may leave the buffers
    // partly filled, and other methods have no use for them, so both cases free them.
    if (blender.run(buffers) && blender.gridMethod() == GridBlend::Velocity)
        buffers.valid = true;
    else
        buffers.clear();
}
