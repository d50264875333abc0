#include "cache/blend/grid_blend.h"
#include "cache/blend/voxel_pass.h"

using CDRUtils::Vec3i;

namespace {

/// Below this much smoke a voxel has no colour.
constexpr float kMinSmokeForColor = 0.0001f;

/// Interpolates the channel that is the run's parameter.
class MTLinInterpCache final : public CDRUtils::CdrParallel {
public:
    explicit MTLinInterpCache(const GridBlendTask& task) : task_(task) {}

    const char* getName() const override { return "MTLinInterpCache"; }

    void doParallelJob(CDRUtils::Job& job) override
    {
        const int channel = job.param;
        const bool followsSmoke = GridChannels::isColor(channel) && task_.targets[GridChannels::ChSmoke];
        const Weights byTime = {1.0f - task_.weight, task_.weight};
        float* target = task_.targets[channel];

        forEachVoxel(job, task_.resolution, [&](const Vec3i& voxel, int64_t index) {
            const Vec3i inA = voxel + task_.a.offset;
            const Vec3i inB = voxel + task_.b.offset;
            const Weights weights = followsSmoke ? weighBySmoke(byTime, inA, inB) : byTime;
            target[index] = weights.a * task_.a.atOrZero(channel, inA) + weights.b * task_.b.atOrZero(channel, inB);
        });
    }

private:
    struct Weights {
        float a, b;
    };

    /// Colour belongs to the smoke that carries it: empty air in one frame must not darken the smoke of the other.
    Weights weighBySmoke(Weights byTime, const Vec3i& inA, const Vec3i& inB) const
    {
        const float smokeA = byTime.a * task_.a.atOrZero(GridChannels::ChSmoke, inA);
        const float smokeB = byTime.b * task_.b.atOrZero(GridChannels::ChSmoke, inB);
        if (!(smokeA + smokeB > kMinSmokeForColor))
            return {0.0f, 0.0f};
        const float shareB = smokeB / (smokeA + smokeB);
        return {1.0f - shareB, shareB};
    }

    const GridBlendTask& task_;
};

} // namespace

void interpolateGrids(const GridBlendTask& task)
{
    MTLinInterpCache pass(task);
    for (int channel = 0; channel < GridChannels::kCount; ++channel) {
        if (task.targets[channel])
            runOver(pass, cellCount(task.resolution), channel);
    }
}
