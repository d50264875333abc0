// This method follows the flow from each voxel back into the first frame and on into the second, and mixes what it
// finds at the two ends.

#include "cache/blend/grid_blend.h"
#include "cache/blend/voxel_pass.h"
#include "kutils/numeric.h"

#include <bit>
#include <optional>

using namespace GridChannels;
using CDRUtils::Vec3i;
using KUtils::Vector;

namespace {

constexpr uint32_t kMotionChannels = bit(ChSpeed) | kVelocityMask;

/// Properties of the smoke rather than amounts: they are averaged with the smoke as their weight.
constexpr uint32_t kSmokeWeightedChannels = bit(ChT) | kColorMask | bit(ChWaveletU) | bit(ChWaveletV) | bit(ChWaveletW);

constexpr float kMinTracedDistanceSqr = 0.25f; ///< In voxels per frame.
constexpr float kMinTracedSmoke = 0.000001f;

template <class Visitor>
void forEachChannel(uint32_t mask, Visitor&& visit)
{
    for (; mask; mask &= mask - 1)
        visit(std::countr_zero(mask));
}

/// Zero in a frame without velocity.
Vector velocityAt(const BlendSource& source, const Vec3i& voxel)
{
    return source.hasVector(ChVelX) ? source.vectorAt(ChVelX, voxel) : Vector{};
}

/// Nothing when the point rounds to a voxel outside the grid, or is not finite.
std::optional<Vec3i> nearestVoxel(const Vec3i& resolution, const Vector& point)
{
    Vec3i voxel{};
    for (int axis = 0; axis < 3; ++axis) {
        const float shifted = point[axis] + 0.5f;
        if (!(shifted >= 0.0f && shifted < float(resolution[axis])))
            return std::nullopt;
        voxel[axis] = int(shifted);
    }
    return voxel;
}

class MTInterpPreciseTracing final : public CDRUtils::CdrParallel {
public:
    explicit MTInterpPreciseTracing(const GridBlendTask& task)
        : task_(task), weightB_(task.weight * task.weight), weightA_(1.0f - weightB_)
    {
        for (int channel = 0; channel < kCount; ++channel) {
            if (task.targets[channel])
                blended_ |= bit(channel);
        }
        smokeWeighted_ = hasChannelInBoth(ChSmoke) ? blended_ & kSmokeWeightedChannels : 0;
        sampled_ = blended_ & ~(kMotionChannels | smokeWeighted_ | bit(ChSmoke));
    }

    const char* getName() const override { return "MTInterpPreciseTracing"; }

    void doParallelJob(CDRUtils::Job& job) override
    {
        forEachVoxel(job, task_.resolution, [&](const Vec3i& voxel, int64_t index) {
            Values values;
            blendVoxel(voxel + task_.a.offset, voxel + task_.b.offset, values);
            forEachChannel(blended_, [&](int channel) { task_.targets[channel][index] = values[channel]; });
        });
    }

private:
    using Values = std::array<float, kCount>;

    bool hasChannelInBoth(int channel) const { return task_.a.channels[channel] && task_.b.channels[channel]; }

    void blendVoxel(const Vec3i& inA, const Vec3i& inB, Values& values) const
    {
        const BlendSource& a = task_.a;
        const BlendSource& b = task_.b;
        if (!a.contains(inA) || !b.contains(inB)) {
            forEachChannel(blended_, [&](int c) { values[c] = a.atOrZero(c, inA) + b.atOrZero(c, inB); });
            return;
        }

        const Vector velocityA = velocityAt(a, inA);
        const Vector velocityB = velocityAt(b, inB);
        const Vector motionA = velocityA * a.velocityScale;
        const Vector motionB = velocityB * b.velocityScale;
        if (isCalm(motionA, motionB) || isEmptyAir(inA, inB)) {
            forEachChannel(blended_, [&](int c) { values[c] = interpolate(c, inA, inB); });
            return;
        }

        values.fill(0.0f);
        const Vector velocity = velocityB * weightB_ + velocityA * weightA_;
        values[ChSpeed] = velocity.length();
        for (int axis = 0; axis < 3; ++axis)
            values[ChVelX + axis] = velocity[axis];

        const Vector path = pathThrough(inB, motionA, motionB);
        gather(a, inA.toVector() - path * task_.weight, weightA_, values);
        gather(b, inB.toVector() + path * (1.0f - task_.weight), weightB_, values);

        const float smoke = values[ChSmoke];
        forEachChannel(smokeWeighted_,
                       [&](int c) { values[c] = smoke > 0.0f ? values[c] / smoke : interpolate(c, inA, inB); });
    }

    static bool isCalm(const Vector& motionA, const Vector& motionB)
    {
        return motionA.lengthSqr() < kMinTracedDistanceSqr && motionB.lengthSqr() < kMinTracedDistanceSqr;
    }

    bool isEmptyAir(const Vec3i& inA, const Vec3i& inB) const
    {
        return hasChannelInBoth(ChSmoke) && task_.a.at(ChSmoke, inA) < kMinTracedSmoke &&
               task_.b.at(ChSmoke, inB) < kMinTracedSmoke;
    }

    float interpolate(int channel, const Vec3i& inA, const Vec3i& inB) const
    {
        return KUtils::lerp(task_.a.at(channel, inA), task_.b.at(channel, inB), task_.weight);
    }

    /// How far the flow through a voxel travels between the frames. The velocities only hold at the two ends of that
    /// time; the advection origin, where the simulator saved it, tells the true distance.
    Vector pathThrough(const Vec3i& inB, const Vector& motionA, const Vector& motionB) const
    {
        const Vector path = motionB * weightB_ + motionA * weightA_;
        if (!task_.b.hasVector(ChAdvOriginX))
            return path;

        const Vector origin = mulPerAxis(task_.b.resolution.toVector(), task_.b.vectorAt(ChAdvOriginX, inB));
        const Vector originVoxel(std::trunc(origin.x), std::trunc(origin.y), std::trunc(origin.z));
        const float distance = (inB.toVector() - originVoxel).length();
        return path * (2.0f * distance / (motionB.length() + motionA.length()));
    }

    /// Adds what one frame holds at its end of the path.
    void gather(const BlendSource& source, const Vector& point, float weight, Values& values) const
    {
        const std::optional<Vec3i> nearest = nearestVoxel(source.resolution, point);
        if (!nearest)
            return;

        const TrilinearStencil stencil(source.resolution, point);
        forEachChannel(sampled_, [&](int c) { values[c] += stencil.sum(*source.channels[c]) * weight; });
        if (!hasChannelInBoth(ChSmoke))
            return;

        const float smoke = stencil.sum(*source.channels[ChSmoke]) * weight;
        values[ChSmoke] += smoke;
        forEachChannel(smokeWeighted_, [&](int c) { values[c] += source.at(c, *nearest) * smoke; });
    }

    const GridBlendTask& task_;
    const float weightB_; ///< The square of the blend weight; the look of existing scenes depends on that.
    const float weightA_;
    uint32_t blended_ = 0;
    uint32_t smokeWeighted_ = 0;
    uint32_t sampled_ = 0; ///< The channels that are simply sampled at both ends.
};

} // namespace

void blendGridsByTracing(const GridBlendTask& task)
{
    MTInterpPreciseTracing pass(task);
    runOver(pass, cellCount(task.resolution));
}
