/*
 * Serves the particle shader's queries from vectors in memory and runs its collection passes on
 * them. ArrayParticles does nothing in the hooks that prepare data, because its arrays are
 * complete beforehand. TestParticleShader points to one such system, sets up the threads and the
 * split of the work, and then starts a pass whose jobs hand that system to collectParticles.
 */
#pragma once

// A particle shader fed from plain arrays, without a host. Link `particle_shaders`.

#include "shaders/particles/particle_shader_krael.h"

#include <random>
#include <vector>

namespace TestSupport {

/// Any array but the positions may be empty.
struct ArrayParticles final : HostParticleSystem {
    // The length of this array is the particle count. A filled array beside it needs an entry for
    // each index that is queried, as read tests only for emptiness.
    std::vector<KUtils::Vector> positions;
    std::vector<float> sizes;
    std::vector<KUtils::Vector> velocities;
    std::vector<float> ages;

    ArrayParticles(std::vector<KUtils::Vector> at, std::vector<float> radii = {},
                   std::vector<KUtils::Vector> perFrame = {})
        : positions(std::move(at)), sizes(std::move(radii)), velocities(std::move(perFrame))
    {}

    /// Uniform in the cube from 0 to `side`, with radii from half of `radius` to all of it.
    static ArrayParticles cloud(int count, float side, float radius, unsigned seed = 1)
    {
        std::mt19937 engine(seed);
        // The top 24 bits fit a float exactly, so the result lies in [0, 1) and cannot round up to
        // 1.
        const auto unit = [&] { return float(engine() >> 8) / (1 << 24); };
        ArrayParticles cloud({});
        for (int i = 0; i < count; ++i) {
            // Braces fix the order of the three draws to x, y, z, so a seed gives the same draws
            // with every compiler.
            cloud.positions.push_back(KUtils::Vector{unit(), unit(), unit()} * side);
            cloud.sizes.push_back(radius * (0.5f + 0.5f * unit()));
        }
        return cloud;
    }

    void preparePositions(double, CDRUtils::CdrParallel&) override {}
    void prepareSizes(double, CDRUtils::CdrParallel&) override {}
    void prepareVelocities(double, CDRUtils::CdrParallel&) override {}
    void prepareIds(double) override {}
    void prepareAges(double) override {}
    bool hasVelocities() const override { return !velocities.empty(); }
    bool hasAges() const override { return !ages.empty(); }
    void reservedAfterPrepare() override {}
    void reservedBeforeVelocityQuery() override {}
    void reservedBetweenQueries() override {}
    void getPosition(int i, KUtils::Vector* position) const override { *position = positions[i]; }
    // Without sizes the caller's radius stays as it was.
    void getSize(int i, float* radius) const override { read(sizes, i, radius); }
    void getVelocity(int i, KUtils::Vector* velocity) const override { read(velocities, i, velocity); }
    void getId(int, int32_t*) const override {}
    bool getAge(int i, float* age) const override { return read(ages, i, age); }
    bool isValid() const override { return true; }
    void getName(CDRUtils::CdrString&) const override {}
    int getCollectCount(void*, double, int, bool&, CDRUtils::CdrArray<int>&) override { return int(positions.size()); }
    void beginCollect() override {}
    void endCollect() override {}

private:
    template <typename T>
    static bool read(const std::vector<T>& values, int i, T* out)
    {
        if (!values.empty())
            *out = values[i];
        return !values.empty();
    }
};

class TestParticleShader final : public ParticleShaderKrael {
public:
    explicit TestParticleShader(ParticleMode mode)
    {
        settings.mode = mode;
        flags = {VolumeFlag::Atmospheric, VolumeFlag::IdentityTransforms};
        params.noscatter = Scattering::RayTraced;
        params.simpleColor = KUtils::kWhite;
    }

    /// Over one frame, centred on the render time.
    void openShutter()
    {
        params.motionBlur = true;
        params.shutterLength = 1.0f;
    }

    void collect(ArrayParticles& system, CollectPass pass = CollectPass::SystemToRecords, int jobs = 1,
                 KUtils::ProgressCallback* progress = nullptr)
    {
        // Must be set before run, whose jobs read it in doParallelJob. It is no copy, so the
        // system has to outlive the run.
        system_ = &system;
        initThreads(jobs);
        // RawToRecords works through entries that raw holds already, so its range does not come
        // from the positions.
        splitWork(pass == CollectPass::RawToRecords ? raw.count() : std::ssize(system.positions));
        run(int(pass), progress);
    }

    void build(ArrayParticles system)
    {
        collect(system);
        buildParticleTree();
    }

    CollectSettings options;

private:
    void doParallelJob(CDRUtils::Job& collectJob) override { collectParticles(collectJob, {system_}, options); }

    ArrayParticles* system_ = nullptr;
};

} // namespace TestSupport
