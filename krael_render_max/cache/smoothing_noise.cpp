/*
 * Multiplies each voxel of a channel by a pseudo-random factor derived from its transformed
 * position. `addNoise` runs a parallel pass that walks either dense storage or a held grid, and
 * both walks call `apply` for each voxel. No generator state is kept between voxels, so the result
 * does not depend on the number or order of jobs.
 */
#include "cache/smoothing_noise.h"

#include "cdrutils/parallel.h"

#include <bit>
#include <cmath>

using CDRUtils::Vec3i;

namespace {

// The generator is that of drand48, stirred with a sine. Its quirks are the look of existing scenes.

uint64_t advance(uint64_t state)
{
    return state * 25214903917u + 11u;
}

uint64_t stir(uint64_t state)
{
    // Adds the upper half of the sine's bit pattern: sign, exponent and leading mantissa bits.
    // States below 65536 shift to 0, whose sine is 0, and stay as they are.
    return state + (std::bit_cast<uint64_t>(std::sin(double(int64_t(state) >> 16))) >> 32);
}

/// As the processor converts: what does not fit becomes INT32_MIN.
int32_t truncateToInt(float x)
{
    // NaN fails the comparison too. Without the test, converting such values would be undefined
    // behaviour.
    return std::abs(x) < 0x1p31f ? int32_t(x) : INT32_MIN;
}

/// In [0, 1].
float noiseAt(const KUtils::Vector& position)
{
    constexpr uint64_t kStateMask = (uint64_t{1} << 48) - 1;
    constexpr uint64_t kResultMask = (uint64_t{1} << 30) - 1;

    const int64_t seed = truncateToInt(position.y * 13757.0f + position.x * 79367.0f + position.z * 609221.0f);
    uint64_t state = advance(uint64_t(seed));
    // The mask is applied before the multiplication, so bits above the 48th reach the next sine.
    // Masking afterwards would change the noise.
    for (int round = 0; round < 3; ++round)
        state = advance(stir(state) & kStateMask);
    // Takes bits 18 to 47. Narrowing to float can round the largest values up to exactly 1.
    return float(double((stir(state) >> 18) & kResultMask) * 0x1p-30);
}

/// Runs `Function::apply(value, x, y, z)` over a channel.
template <class Function>
class ParallelIter final : public CDRUtils::CdrParallel {
public:
    ParallelIter(const char* name, const Function& function, GridChannelStorage<float>& channel,
                 const Vec3i& resolution)
        : name_(name), function_(function), channel_(channel), resolution_(resolution)
    {}

    const char* getName() const override { return name_; }

    void doParallelJob(CDRUtils::Job& job) override { channel_.isVDB ? visitHeld(job.index) : visitDense(job.index); }

private:
    void visitDense(int jobIndex)
    {
        // Jobs take interleaved slices and never share a voxel: with 4 jobs, job 1 visits z = 1,
        // 5, 9 and so on.
        for (int64_t z = jobIndex; z < resolution_.z; z += jobCount) {
            float* value = &channel_.data[cellIndex(resolution_, {0, 0, int(z)})];
            for (int y = 0; y < resolution_.y; ++y) {
                for (int x = 0; x < resolution_.x; ++x)
                    function_.apply(*value++, x, y, int(z));
            }
        }
    }

    void visitHeld(int jobIndex)
    {
        void* const grid = channel_.vdbGrid;
        const int gridIndex = channel_.vdbGridIndex;
        void* const iterator = vdbForEachVoxelPrep(grid, gridIndex, jobIndex);
        // Without an iterator there is nothing to visit, and no End call is made.
        if (!iterator)
            return;

        float value;
        for (int x, y, z; vdbForEachVoxelStep(grid, gridIndex, iterator, &value, &x, &y, &z);) {
            function_.apply(value, x, y, z);
            vdbForEachVoxelNext(grid, gridIndex, iterator, jobCount, true, value);
        }
        vdbForEachVoxelEnd(grid, gridIndex, iterator);
    }

    const char* name_;
    const Function& function_;
    GridChannelStorage<float>& channel_;
    const Vec3i resolution_;
};

} // namespace

void SmoothingAddNoiseFunc::apply(float& value, int x, int y, int z) const
{
    // With amplitude 0.2, a noise of 0.75 gives the factor 1.05. A zero value stays zero.
    value *= (noiseAt(transform * Vec3i{x, y, z}.toVector()) - 0.5f) * amplitude + 1.0f;
}

void addNoise(GridChannelStorage<float>& channel, const Vec3i& resolution, const SmoothingAddNoiseFunc& noise)
{
    ParallelIter pass("SmoothingAddNoiseFunc", noise, channel, resolution);
    pass.initThreads();
    pass.run();
}
