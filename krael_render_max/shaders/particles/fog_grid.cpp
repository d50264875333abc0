// Turning the raw particles into a grid of smoke.

#include "cdrutils/log.h"
#include "kutils/progress_callback.h"
#include "shaders/particles/particle_shader_common.h"
#include "volume/light_cache.h"

#include <climits>
#include <cmath>

using CDRUtils::CdrString;
using CDRUtils::logMessage;
using CDRUtils::Vec3i;
using KUtils::ProgressCallback;
using KUtils::Transform;
using KUtils::Vector;

namespace {

/// A cell of unit fog lets half the light through.
constexpr float kLogTransmittance = -0.6931472f;

/// Deposits particles in a grid. Lengths are in cells.
class FogSplatter {
public:
    // `cells` stays the caller's and must already be all zero: deposits add to what is there, and
    // `smallest` and `largest` start from 0.
    FogSplatter(float* cells, const Vec3i& size) : cells_(cells), size_(size) {}

    /// Spreads `amount` over the path from `start` to `start` + `travel`, in steps of at most one cell.
    void splatStreak(const Vector& start, const Vector& travel, float radius, float amount)
    {
        const double length = std::hypot(double(travel.x), double(travel.y), double(travel.z));
        // Written as a negation so that a NaN length also takes the single shell, as do infinite
        // travel and travel of at most one cell.
        if (!(length > 1.0 && std::isfinite(length)))
            return splatShell(start, radius, amount);

        // Only the samples near the grid: a stray velocity can make the streak longer than any loop.
        const double count = std::ceil(length);
        double first = 0.0;
        double last = count - 1.0;
        for (int axis = 0; axis < 3; ++axis) {
            if (travel[axis] == 0.0f)
                continue;
            // Sample i lies at start + travel * i / count, so these are the sample numbers at
            // which the centre passes the grid's edges, widened by the radius. With start -10,
            // travel 20 along x only, radius 1 and 8 cells, low is 8 and high is 19, so 12 of the
            // 20 samples remain.
            const double low = (-1.0 - radius - start[axis]) / travel[axis] * count;
            const double high = (double(size_[axis]) + radius - start[axis]) / travel[axis] * count;
            first = std::max(first, std::floor(std::min(low, high)));
            last = std::min(last, std::ceil(std::max(low, high)));
        }
        const double mostSamples = 4.0 * (double(size_.x) + size_.y + size_.z + radius); // Whatever the rounding.
        // If the axes leave `last` below `first`, the number is zero or negative and the loop does
        // not run.
        const int samples = KUtils::saturatingCast(std::min(last - first + 1.0, mostSamples));
        for (int i = 0; i < samples; ++i) {
            // The sum stays in double, since a float cannot tell neighbouring whole numbers apart
            // above 2^24 and `first` may be far larger.
            const auto along = [&](int axis) { return float(start[axis] + travel[axis] * ((first + i) / count)); };
            // Divided by the whole count, not by the samples kept, so that clipping does not make
            // the visible part denser: an amount of 1 over 20 steps leaves 0.05 at each.
            splatShell({along(0), along(1), along(2)}, radius, float(amount / count));
        }
    }

    float smallest = 0.0f;
    float largest = 0.0f;

private:
    /// A shell one cell thick. It is not normalised, and its box is cut short on the high sides; the density of
    /// existing fog is tuned to both.
    void splatShell(const Vector& center, float radius, float amount)
    {
        Vec3i low, high;
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::max(KUtils::saturatingCast(center[axis] - radius), 0);
            high[axis] = std::min(KUtils::saturatingCast(center[axis] + radius), size_[axis] - 1);
        }
        for (int z = low.z; z <= high.z; ++z) {
            for (int y = low.y; y <= high.y; ++y) {
                float* const row = cells_ + cellIndex(size_, {0, y, z});
                for (int x = low.x; x <= high.x; ++x) {
                    // The weight is 1 on the sphere's surface and falls to 0 one cell to either
                    // side. With radius 3, a cell at distance 3.25 from the centre gets 0.75 of
                    // the amount, and the centre itself gets none.
                    const float offShell = std::abs((Vec3i{x, y, z}.toVector() - center).length() - radius);
                    if (!(offShell < 1.0f))
                        continue;
                    row[x] += (1.0f - offShell) * amount;
                    smallest = std::min(smallest, row[x]);
                    largest = std::max(largest, row[x]);
                }
            }
        }
    }

    float* cells_;
    Vec3i size_;
};

/// False when the user has aborted.
bool splatParticles(const RawParticles& raw, const VolumeShader& volume, float voxelSize, float density,
                    FogSplatter& splatter, ProgressCallback* progress)
{
    constexpr int kProgressInterval = 100;
    const VolumeShaderParams& params = volume.params;
    const Transform toGrid = volume.getWorldToGridTransform(0.0f);
    const bool blurred = params.motionBlur && !raw.velocities.empty();

    for (int i = 0; i < raw.count(); ++i) {
        const float radius = raw.sizes[i] / voxelSize;
        // kLogTransmittance is negative, so the minus sign makes the amount follow the sign of the
        // density. The last factor fades particles that are small against a cell: radius 3 keeps
        // 0.9, radius 1 keeps 0.5 and radius 0 nothing.
        const float amount = -density / kLogTransmittance * (radius * radius / (radius * radius + 1.0f));
        const Vector perFrame = blurred ? toGrid.m * raw.velocities[i] * params.velocityScale : Vector{};
        // The streak is centred on the shutter offset: with offset 0 and length 0.5 it starts a
        // quarter frame early and ends a quarter frame late.
        const Vector start =
            toGrid * raw.positions[i] + perFrame * (params.shutterOffset - params.shutterLength / 2.0f);
        splatter.splatStreak(start, perFrame * params.shutterLength, radius, amount);

        if (progress && i % kProgressInterval == 0) {
            progress->setCurrent(i);
            progress->update();
            // What has been splatted so far stays in the grid; buildFog keeps it and merely skips
            // the optimisation.
            if (progress->isAborted())
                return false;
        }
    }
    return true;
}

void beginFogProgress(ProgressCallback& progress, const char* name, const Vec3i& size, int particleCount)
{
    progress.setText(
        CdrString::formatted("Particle Shader %s - Building Fog (%dx%dx%d voxels)", name, size.x, size.y, size.z)
            .ptr());
    progress.setAbort(false);
    progress.setTotal(particleCount);
    progress.setCurrent(0);
    progress.begin();
    progress.update();
}

void allocateFogLightCache(VolumeShader& volume, const char* name)
{
    const KUtils::DispensableMemory onlyFaster;
    // A missing light cache object counts as a failed allocation, and either way the flag goes, so
    // that nothing relies on a cache without memory.
    if (!volume.flags.has(VolumeFlag::LightCache) ||
        (volume.lightCache && volume.lightCache->allocateGridLightCache(volume, volume.gridSize)))
        return;
    volume.flags.clear(VolumeFlag::LightCache);
    logMessage("Particle Shader %s - Insufficient Memory for Volume Light Cache! Fog Light Cache disabled.\n", name);
}

} // namespace

// Must run before buildFog, which takes the grid size, the voxel size and the world-to-grid
// transform from here.
void ParticleShaderCommon::setupFogGrid(float voxelSize, float rendstep)
{
    fogVoxelSize_ = voxelSize;
    // A single particle, or particles in one plane, would give a box without thickness, which the
    // test below refuses.
    raw.box.pmax += Vector(1.0f);
    const Vector extent = raw.box.size();

    Vec3i size{};
    bool addressable = voxelSize > 0.0f;
    fogVoxelCount_ = 1.0;
    for (int axis = 0; axis < 3; ++axis) {
        const double cells = std::ceil(double(extent[axis] / voxelSize)) + 1.0;
        // Tested in double before the cast, so an oversized, infinite or NaN count is refused
        // rather than saturated.
        addressable &= extent[axis] > 0.0f && cells < INT_MAX;
        size[axis] = KUtils::saturatingCast(cells);
        fogVoxelCount_ *= cells;
    }
    volume_.setGridSize(addressable ? size : Vec3i{});
    volume_.flags.set(VolumeFlag::GridSet, addressable);
    if (!addressable)
        return;

    VolumeShaderParams& params = volume_.params;
    params.rendstep = rendstep;
    params.rendshadstep = 3.0f;
    params.smoketransp = kLogTransmittance;
    params.skiptransp = 0.001f;
    volume_.flags.clear(VolumeFlag::IdentityTransforms);
    volume_.flags.set(VolumeFlag::Diffuse);
    volume_.flags.set(VolumeFlag::MediumAttenuation, liquid.volume && volume_.flags.has(VolumeFlag::Atmospheric));

    // The cells fill the box exactly, so they are a little smaller than was asked for.
    const Transform toGrid =
        inverse(Transform{KUtils::Matrix::diagonal(divPerAxis(extent, size.toVector())), raw.box.pmin});
    volume_.setTransforms(toGrid, toGrid, Transform::identity());
}

// False means only that the grid got no memory. An aborted build returns true with the fog made so
// far.
bool ParticleShaderCommon::buildFog(const char* name, float density, ProgressCallback* progress, bool optimise)
{
    const int count = int(raw.count());
    const auto summary =
        CdrString::formatted("Particle Shader %s - Fog Voxel Size:%f Particles:%d", name, fogVoxelSize_, count);
    logMessage("%s\n", summary.ptr());
    if (progress)
        progress->printInfo("%s", summary.ptr());

    const Vec3i size = volume_.gridSize;
    if (const KUtils::DispensableMemory userIsTold; !fogGrid_.allocate(size)) {
        const auto error =
            CdrString::formatted("Particle Shader %s - Insufficient Memory! Trying to allocate %.1fMB, Fog disabled.",
                                 name, fogVoxelCount_ * sizeof(float) / (1 << 20));
        logMessage("%s\n", error.ptr());
        if (progress)
            progress->printError("%s", error.ptr());
        volume_.flags.clear(VolumeFlag::GridSet);
        return false;
    }

    if (progress)
        beginFogProgress(*progress, name, size, count);
    std::fill_n(fogGrid_.denseValues(), cellCount(size), 0.0f);
    FogSplatter splatter(fogGrid_.denseValues(), size);
    const bool complete = splatParticles(raw, volume_, fogVoxelSize_, density, splatter, progress);
    fogGrid_.min = fogGrid_.storage->min = splatter.smallest;
    fogGrid_.max = fogGrid_.storage->max = splatter.largest;

    volume_.setChannelSource(nullptr, ChannelSlot::Transparency, fogGrid_);
    volume_.channelMapping[ChannelSlot::Transparency] = {};
    // Cleared only after splatParticles, which reads it to decide whether to draw streaks.
    volume_.params.motionBlur = false; // The streaks are in the grid.
    if (optimise && complete)
        volume_.optimizeVolumetrics(kDefaultThreadCount);
    allocateFogLightCache(volume_, name);

    if (progress)
        progress->end();
    return true;
}
