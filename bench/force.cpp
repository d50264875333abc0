// One step of the Force operator, through the loaded library, against bare trilinear samples at the same points.
#include "thinking_particles/operators/force.h"
#include "bench/harness.h"
#include "tests/support/particle_scene.h"

#include <cmath>
#include <random>

namespace {

constexpr int kSize = 128;
constexpr int kParticles = 1'000'000;

/// In the order of a Birth scan, as particles lie in a real system; the grid then stays in the cache.
std::vector<Point3> scatterPoints()
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> jitter(0.0f, 0.999f);
    constexpr int kCells = kSize - 1;
    std::vector<Point3> points;
    for (int64_t index = 0; index < kParticles; ++index) {
        const auto cell = CDRUtils::cellAt({kCells, kCells, kCells}, index * kCells * kCells * kCells / kParticles);
        points.push_back({cell.x + jitter(random), cell.y + jitter(random), cell.z + jitter(random)});
    }
    return points;
}

void sampleBare(const CacheWriter::Frame& frame, const std::vector<Point3>& points, std::vector<Point3>& velocities)
{
    const float* const channels[] = {frame.grids[0].values.data(), frame.grids[1].values.data(),
                                     frame.grids[2].values.data()};
    for (size_t index = 0; index < points.size(); ++index) {
        const Point3 p = points[index];
        const int x = int(p.x), y = int(p.y), z = int(p.z);
        const auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
        const auto row = [&](const float* v) { return mix(v[0], v[1], p.x - x); };
        const auto layer = [&](const float* v) { return mix(row(v), row(v + kSize), p.y - y); };
        const auto sample = [&](const float* v) { return mix(layer(v), layer(v + kSize * kSize), p.z - z); };
        const int cell = x + kSize * (y + kSize * z);
        velocities[index] = {sample(channels[0] + cell), sample(channels[1] + cell), sample(channels[2] + cell)};
    }
    benchmark::DoNotOptimize(velocities.data());
}

CacheWriter::Frame windFrame(float phase = 0.0f)
{
    CacheWriter::Frame frame({kSize, kSize, kSize});
    for (int axis = 0; axis < 3; ++axis)
        frame.addGrid(GridChannels::Enum(GridChannels::ChVelX + axis), [&](int x, int y, int z) {
            return std::sin(0.1f * x + axis + phase) * std::cos(0.07f * (y + z));
        });
    return frame;
}

Bench::Result force()
{
    const CacheWriter::Frame frame = windFrame();
    TestSupport::ParticleScene scene(Bench::binDir(), Bench::scratchDir());
    Particles::OperatorNode& node = scene.addOperator("Force", &scene.addSimulator({frame}));
    node.connect(ThinkingParticleForce::InParticle, scene.addPass());
    scene.set(node, "rotate", 0);
    scene.set(node, "influence", 50.0f);

    const std::vector<Point3> points = scatterPoints();
    for (const Point3& point : points)
        scene.system.particles().add({.position = point, .velocity = {}});
    std::vector<Point3> velocities(points.size());

    const auto step = [&] { scene.system.calculate(scene.kFrame); };
    step(); // Loads and decompresses the frame.
    const auto [ours, bare] = Bench::timeInTurn(step, [&] { sampleBare(frame, points, velocities); });
    return Bench::nanosecondsEach(ours, bare, kParticles);
}

/// A few particles, so that loading the frame is most of a step: four steps within each frame against one.
Bench::Result forceSubsteps()
{
    TestSupport::ParticleScene scene(Bench::binDir(), Bench::scratchDir());
    Particles::OperatorNode& node = scene.addOperator("Force", &scene.addSimulator({windFrame(), windFrame(1.0f)}));
    node.connect(ThinkingParticleForce::InParticle, scene.addPass());
    const std::vector<Point3> points = scatterPoints();
    for (size_t i = 0; i < points.size(); i += 1000)
        scene.system.particles().add({.position = points[i], .velocity = {}});

    // Each call runs its steps within one frame, and ends at the start of the other frame.
    TimeValue now = 0;
    const auto stepsThroughEachFrame = [&](int steps) {
        return [&scene, &now, steps] {
            const TimeValue step = scene.kFrame / steps;
            const TimeValue next = now < scene.kFrame ? scene.kFrame : 0;
            for (int i = 1; i < steps; ++i)
                scene.system.step(step);
            scene.system.step(next - now - (steps - 1) * step);
            now = next;
        };
    };
    const auto [four, one] = Bench::timeInTurn(stepsThroughEachFrame(4), stepsThroughEachFrame(1));
    return Bench::milliseconds(four, one);
}

const Bench::Registration registered[] = {{"force", force}, {"force-substeps", forceSubsteps}};

} // namespace
