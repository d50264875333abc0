#pragma once

#include "shaders/particles/light_caches.h"
#include "shaders/particles/particle_jobs.h"
#include "shaders/particles/particle_source.h"
#include "shaders/particles/particle_statistics.h"
#include "shaders/particles/particle_trees.h"

#include <array>
#include <span>

/// What a collection run reads and where it puts it: the `param` of its jobs.
enum class CollectPass : int {
    SystemToRecords = 0,
    SystemToRaw = 1, ///< For fog and for count multiplication.
    RawToRecords = 2,
};

/// The particle system that a collection run reads.
struct CollectSource {
    HostParticleSystem* system = nullptr;
    double time = 0.0;                              ///< In ticks.
    std::span<const int> indices{};                 ///< Unless empty, the particles to take.
    const HostDisplacement* displacement = nullptr; ///< Null for none.
};

/// The renderer-neutral half of a particle shader: turns one frame's particle systems into something rays can meet.
///
/// One thread builds the frame, in the order of the declarations below; the passes run on this object's own jobs, and
/// any of them sets `abortFlag` when it runs out of memory. From then on, render threads change nothing but the light
/// caches and the statistics.
class ParticleShaderCommon : public CDRUtils::CdrParallel {
public:
    using PRT = RenderParticles::PRT;
    using PointPRT = RenderParticles::PointPRT;

    /// `volume` is the shader's other half, which the build sets up for rendering.
    explicit ParticleShaderCommon(VolumeShader& volume);
    ~ParticleShaderCommon() override;

    // ---- Building a frame ----

    /// Frees all particles and what was built from them. The settings stay.
    void clearParticles();
    void releaseLiquid();

    /// The body of each job of a collection run, whose range counts the source's particles, or else the raw ones.
    /// Particles whose position or size is not finite are left out.
    void collectParticles(CDRUtils::Job& job, const CollectSource& source, const CollectSettings& options);

    /// Adds `cntmul` - 1 raw particles, on average, among the neighbours of each. Returns the new count; 0 on failure.
    int multiplyCount(float cntmul, KUtils::ProgressCallback* progress);

    /// Gives the volume a grid around the raw particles, or none when it would be too large to address.
    void setupFogGrid(float voxelSize, float rendstep);
    /// Splats the raw particles into that grid. False when it cannot be had; true even after an abort.
    bool buildFog(const char* name, float density, KUtils::ProgressCallback* progress, bool optimise);

    /// Removes the spheres that lie inside others, and shrinks those that are crowded.
    void optimizeSizes(KUtils::ProgressCallback* progress);

    void buildParticleTree();

    // ---- The built particles, for the main plug-in ----

    int getParticleCount() const { return particles.count(); }
    /// The channels are "positions", "radii" and "velocities".
    bool hasChannel(const char* name) const;
    /// `out` has room for a value for each particle.
    bool getChannel(const char* name, void* out) const;

    // ---- Settings ----

    ParticleSettings settings;
    CDRUtils::CdrArray<float> sizeByAge; ///< Size multipliers by whole age. For the main plug-in to fill.
    ParticleLiquid liquid;               ///< Holds a reference to its frame.

    const CDRUtils::CdrKDTree* glassTree = nullptr;     ///< The container that rays may leave. Not owned.
    std::array<KUtils::Transform, 2> glassTransforms{}; ///< World to glass, at shutter open and close.

    // ---- One frame ----

    RawParticles raw;
    RenderParticles particles;
    PointTree pointTree;
    SphereTree sphereTree;
    PointLightCache pointLights;
    SphereLightCache sphereLights;
    ParticleStatistics statistics; ///< Start again from 0 with each tree.

private:
    bool buildPointTree();
    bool buildSphereTree();

    VolumeShader& volume_;
    OrderedMerge merge_;
    GridChannelProxy<float> fogGrid_;
    float fogVoxelSize_ = 1.0f;
    double fogVoxelCount_ = 0.0; ///< As asked for, however absurd.
};
