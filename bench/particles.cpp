/*
 * Measures how the particle shader builds its sphere tree, traces rays through it and uses memory,
 * and how fast a render with many particle systems starts. A Shot writes particles to a cache
 * file, opens a scene on it and then builds on demand. Building and tracing are compared with
 * Embree on the same spheres, the scaling runs with our own code on a smaller input, and memory
 * with a fixed budget.
 */
#include "bench/reference_scene.h"
#include "bench/scenes.h"
#include "host/mainplugin/particle_shader.h"
#include "max/particles/particle_shader_3dsmax.h"
#include "maxsdk/core.h"
#include "tests/support/test_particles.h"

#include <ctime>

using CDRUtils::CdrKDTree;
using KUtils::Vector;
using TestSupport::ArrayParticles;

namespace {

constexpr int kMillion = 1'000'000;
constexpr float kSide = 100.0f;

/// A million of them stand a unit apart and fill about one percent of their cube.
ArrayParticles makeParticles(int count)
{
    return ArrayParticles::cloud(count, kSide, 0.18f);
}

/// A particle shader in the loaded bridge, with its cache in memory.
class Shot {
public:
    // Expects one Shot at a time: each overwrites the same cache file, and node 0 is looked up in
    // a global interface. The particles are needed only during construction.
    Shot(const ArrayParticles& particles, ParticleMode mode)
        : scene_(describe(particles, mode)), host_(*MainPlugin::ParticleShader::from(*GetCOREInterface()->GetNode(0)))
    {
        scene_.seek(0);
        host_.RenderBegin(0);
    }

    void build()
    {
        if (!host_.buildAtmosphere(0))
            throw std::runtime_error("the particles were not built");
    }

    const SphereTree& spheres() const { return host_.shader->getParticleShaderCommon().sphereTree; }

private:
    static Cli::SceneFile describe(const ArrayParticles& particles, ParticleMode mode)
    {
        CacheWriter::Frame frame({1, 1, 1});
        frame.addParticles("Spray", particles.positions).add(ParticleChannels::Size, particles.sizes);
        CacheWriter::write(Bench::scratchDir() / "spray.ovr", frame);
        return Bench::sceneFile("camera = { position = [0, -1, 0] }\nparticles = [{ name = 'p', cache = 'spray.ovr' }]",
                                {"p.mode=" + std::to_string(int(mode))});
    }

    // Declared before host_, because the node that host_ is taken from exists once the scene is
    // made.
    Cli::Scene scene_;
    MainPlugin::ParticleShader& host_;
};

Bench::ReferenceScene referenceSpheres(const ArrayParticles& particles)
{
    // Must match RTC_FORMAT_FLOAT4: centre and radius as four floats in a row, 16 bytes.
    struct Sphere {
        Vector center;
        float radius;
    };
    return Bench::ReferenceScene(RTC_GEOMETRY_TYPE_SPHERE_POINT, [&](RTCGeometry geometry) {
        auto* const spheres = static_cast<Sphere*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4, sizeof(Sphere), particles.sizes.size()));
        for (size_t i = 0; i < particles.sizes.size(); ++i)
            spheres[i] = {particles.positions[i], particles.sizes[i]};
    });
}

Bench::Result build()
{
    const ArrayParticles particles = makeParticles(kMillion);
    Shot shot(particles, ParticleMode::Bubbles);
    // The reference's time includes copying the spheres and destroying the finished scene, which
    // is a temporary.
    return Bench::milliseconds(Bench::time([&] { shot.build(); }, 3),
                               Bench::time([&] { referenceSpheres(particles); }, 3));
}

Bench::Result ray()
{
    constexpr int kPixels = 400;
    constexpr float kEnd = 400.0f;
    constexpr Vector kCamera(30.0f, -120.0f, 70.0f);
    const ArrayParticles particles = makeParticles(kMillion);
    const Bench::ReferenceScene reference = referenceSpheres(particles);
    Shot shot(particles, ParticleMode::Bubbles);
    shot.build();

    // Returns the best of five images. `sum` restarts for each, so that it ends as the sum of one
    // image.
    const auto timeImage = [&](double& sum, auto trace) {
        double best = INFINITY;
        for (int run = 0; run < 5; ++run) {
            const std::clock_t start = std::clock(); // Processor time: only this thread works.
            sum = 0.0;
            // The rays go through a grid on the plane y = 0 with steps of 100 / 400 = 0.25: pixel
            // (399, 399) aims at (99.75, 0, 99.75).
            for (int y = 0; y < kPixels; ++y)
                for (int x = 0; x < kPixels; ++x)
                    sum += trace(normalize(Vector(float(x), 0.0f, float(y)) * (kSide / kPixels) - kCamera));
            best = std::min(best, double(std::clock() - start) / CLOCKS_PER_SEC);
        }
        return best;
    };
    double ourSum = 0.0, referenceSum = 0.0;
    const double ours = timeImage(ourSum, [&, &tree = shot.spheres()](const Vector& direction) {
        SphereTree::Hit hit;
        const CdrKDTree::Ray ray(kCamera, direction, 0.0f, kEnd);
        // A miss counts as kEnd, so that a hit found by one side alone shows in the sums.
        return tree.traceSphereTree(ray, 0.0f, CdrKDTree::kNoItem, CdrKDTree::kNoItem, hit) ? hit.distance : kEnd;
    });
    const double theirs =
        timeImage(referenceSum, [&](const Vector& direction) { return reference.trace(kCamera, direction, kEnd); });
    if (!(std::abs(ourSum - referenceSum) <= 1e-2 * referenceSum))
        throw std::runtime_error("the hits differ from the reference's");
    return Bench::nanosecondsEach(ours, theirs, kPixels * kPixels);
}

Bench::Result scaling()
{
    const auto timeBuild = [](int count) {
        Shot shot(makeParticles(count), ParticleMode::Points);
        return Bench::time([&] { shot.build(); }, 3);
    };
    // The cube stays the same size, so the larger cloud is eight times as dense. A build time
    // linear in the count would print a ratio of 8.
    return Bench::milliseconds(timeBuild(8 * kMillion), timeBuild(kMillion));
}

Bench::Result memory()
{
    constexpr int kCount = 8 * kMillion;
    constexpr double kBytesEach = 100.0;
    // The temporary particles are gone when this statement ends, so they do not weigh on the
    // baseline. The budget of 100 bytes each comes to 800,000,000 bytes, or 763 MB.
    Shot shot(makeParticles(kCount), ParticleMode::Points);
    return Bench::megabytes(Bench::peakMemory([&] { shot.build(); }), kBytesEach * kCount);
}

/// A scene whose cache holds `count` systems, which the particle shader makes into as many nodes of the scene, with an
/// image of one pixel. The systems are empty, so that only what is done for each system as such is timed, and their
/// names are long enough for the file to justify what a system takes in memory.
Cli::SceneFile manySystems(int count)
{
    constexpr size_t kNameLength = 650;
    CacheWriter::Frame frame({1, 1, 1});
    for (int i = 0; i < count; ++i) {
        std::string name = "system " + std::to_string(i) + " ";
        name.resize(kNameLength, '.');
        frame.addParticles(std::move(name), {});
    }
    // The count in the name keeps the two caches of sceneStart() apart, since both are needed
    // while the renders take turns.
    const std::string file = "systems_" + std::to_string(count) + ".ovr";
    CacheWriter::write(Bench::scratchDir() / file, frame);
    return Bench::sceneFile("image = { width = 1, height = 1, samples = 1 }\ncamera = { position = [0, -1, 0] }\n"
                            "particles = [{ name = 'p', cache = '" +
                            file + "' }]");
}

/// From render begin, through set-up, to the end of the image's one tile, for each system.
Bench::Result sceneStart()
{
    constexpr int kMany = 100'000, kFew = 1'000;
    const auto [many, few] = Bench::timeRendersInTurn(manySystems(kMany), 1, manySystems(kFew), 1);
    // Half a second for 100,000 systems would be 5 µs each. A ratio of 1 means that the cost of a
    // system does not depend on how many there are.
    return {many * 1e6 / kMany, few * 1e6 / kFew, "µs"};
}

const Bench::Registration registered[] = {{"particle-build", build},
                                          {"particle-ray", ray},
                                          {"particle-scaling", scaling},
                                          {"particle-memory", memory},
                                          {"scene-start", sceneStart}};

} // namespace
