// For each voxel this method finds the point of the first frame that has the value the second frame shows there. A time
// in between then samples the first frame part of the way to that point, so detail moves instead of fading.

#include "cache/blend/grid_blend.h"
#include "cache/blend/voxel_pass.h"
#include "kutils/numeric.h"

#include <cfloat>

using CDRUtils::Vec3i;
using KUtils::Vector;

namespace {

constexpr int kMaxSearchSteps = 20;
constexpr float kNewtonDamping = 0.7f;
constexpr float kFlatGradientSqr = 0.0001f;

/// Whether the point's coordinates, truncated, name a voxel. Never for a point that is not finite.
bool truncatesInto(const Vec3i& resolution, const Vector& point)
{
    const Vector end = resolution.toVector();
    return point.x > -1.0f && point.y > -1.0f && point.z > -1.0f && point.x < end.x && point.y < end.y &&
           point.z < end.z;
}

/// Forward differences, and 0 along an axis that ends here. Four reads are cheaper than a stored gradient grid.
Vector gradientAt(const BlendSource& source, int channel, const Vec3i& voxel)
{
    const float value = source.at(channel, voxel);
    Vector gradient{};
    for (int axis = 0; axis < 3; ++axis) {
        Vec3i next = voxel;
        if (++next[axis] < source.resolution[axis])
            gradient[axis] = source.at(channel, next) - value;
    }
    return gradient;
}

/// The point of `source` around `voxel` whose value comes closest to `wanted`: damped Newton steps where the channel
/// has a slope, and a walk against the flow where it is flat.
Vector findMatchingPoint(const BlendSource& source, int channel, const Vec3i& voxel, float wanted)
{
    const Vector start = voxel.toVector();
    const Vector upstream =
        source.contains(voxel) ? source.vectorAt(GridChannels::ChVelX, voxel) * -source.velocityScale : Vector{};
    const float reachSqr = upstream.lengthSqr();

    Vector point = start + upstream * 0.5f;
    Vector best = point;
    float bestError = FLT_MAX;
    for (int i = 0; i < kMaxSearchSteps; ++i) {
        const float excess = source.sample(channel, point) - wanted;
        if (std::abs(excess) < bestError) {
            bestError = std::abs(excess);
            best = point;
        }
        if (!truncatesInto(source.resolution, point))
            break;

        const Vector gradient = gradientAt(source, channel, {int(point.x), int(point.y), int(point.z)});
        if (gradient.lengthSqr() >= kFlatGradientSqr) {
            const Vector step = gradient * (kNewtonDamping * excess / gradient.lengthSqr());
            point -= step.lengthSqr() > 1.0f ? normalize(step) : step;
        } else if ((point - start).lengthSqr() >= reachSqr) {
            return start;
        } else {
            point += normalize(upstream);
        }
    }
    return best;
}

/// Fills the blend buffer of the channel that is the run's parameter.
class MTCalcBlendSource final : public CDRUtils::CdrParallel {
public:
    MTCalcBlendSource(const GridBlendTask& task, BlendBuffers& buffers) : task_(task), buffers_(buffers) {}

    const char* getName() const override { return "MTCalcBlendSource"; }

    void doParallelJob(CDRUtils::Job& job) override
    {
        const int channel = job.param;
        const BlendBuffers::Sources sources = buffers_.sources[channel];
        forEachVoxel(job, task_.resolution, [&](const Vec3i& voxel, int64_t index) {
            const float wanted = task_.b.atOrZero(channel, voxel + task_.b.offset);
            sources[index] = findMatchingPoint(task_.a, channel, voxel + task_.a.offset, wanted);
        });
    }

private:
    const GridBlendTask& task_;
    BlendBuffers& buffers_;
};

class MTInterpUsingVelocity final : public CDRUtils::CdrParallel {
public:
    MTInterpUsingVelocity(const GridBlendTask& task, const BlendBuffers& buffers) : task_(task), buffers_(buffers) {}

    const char* getName() const override { return "MTInterpUsingVelocity"; }

    void doParallelJob(CDRUtils::Job& job) override
    {
        for (int channel = 0; channel < GridChannels::kCount; ++channel) {
            float* target = task_.targets[channel];
            if (!target)
                continue;

            const KUtils::Vector* const sources = buffers_.sources[channel];
            forEachVoxel(job, task_.resolution, [&](const Vec3i& voxel, int64_t index) {
                const Vector start = (voxel + task_.a.offset).toVector();
                target[index] = task_.a.sample(channel, KUtils::lerp(start, sources[index], task_.weight));
            });
        }
    }

private:
    const GridBlendTask& task_;
    const BlendBuffers& buffers_;
};

} // namespace

bool blendGridsByVelocity(const GridBlendTask& task, BlendBuffers& buffers)
{
    const int64_t voxelCount = cellCount(task.resolution);

    MTCalcBlendSource search(task, buffers);
    for (int channel = 0; channel < GridChannels::kCount; ++channel) {
        // Buffers that are still there belong to this pair of frames, and so to this grid.
        BlendBuffers::Sources& sources = buffers.sources[channel];
        if (!task.targets[channel] || sources)
            continue;
        sources = KUtils::allocElements<Vector>(std::size_t(voxelCount));
        if (!sources)
            return false;
        runOver(search, voxelCount, channel);
    }

    MTInterpUsingVelocity interpolation(task, buffers);
    runOver(interpolation, voxelCount);
    return true;
}
